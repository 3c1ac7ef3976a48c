// Library attach and detach of libTravik.so.
#include "component.h"
#include "shared_port.h"

namespace {

__attribute__((constructor)) void OnAttach() { travik::AttachProcess(); }

__attribute__((destructor)) void OnDetach() {
  travik::DetachProcess();
  travik::WipeKeys();
}

}  // namespace

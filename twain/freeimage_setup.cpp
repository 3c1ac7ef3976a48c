// Kept apart: FreeImage's header declares Windows records of its own.
#include "freeimage_setup.h"

#include <FreeImage.h>

namespace velmora {
namespace {

void IgnoreMessage(FREE_IMAGE_FORMAT, const char*) {}

}  // namespace

void StartFreeImage() {
  FreeImage_Initialise(FALSE);
  FreeImage_SetOutputMessage(IgnoreMessage);
}

void StopFreeImage() { FreeImage_DeInitialise(); }

}  // namespace velmora

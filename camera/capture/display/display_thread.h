// Starting a display thread that shares the display's core.
#pragma once

#include "capture/display/display_core.h"
#include "capture/display/unique_handle.h"

#include <w32/sync.h>

#include <exception>
#include <memory>

namespace mvcam {

// Starts `main` with a heap std::shared_ptr<DisplayCore> as its parameter;
// the thread takes it over and releases it when it ends. An empty handle
// when the thread cannot start.
UniqueHandle StartDisplayThread(LPTHREAD_START_ROUTINE main, const std::shared_ptr<DisplayCore>& core,
                                DWORD* threadId = nullptr);

// The body of a worker started that way: takes the core over from `param`
// and runs `pass` on it every 5 ms until the display stops.
template <class Pass>
DWORD RunDisplayWorker(LPVOID param, Pass pass) {
  std::unique_ptr<std::shared_ptr<DisplayCore>> owned(static_cast<std::shared_ptr<DisplayCore>*>(param));
  DisplayCore& core = **owned;
  while (!core.StopRequested()) {
    if (WaitForSingleObject(core.stopEvent.get(), 5) != WAIT_TIMEOUT) break;
    // A frame an image step cannot take is dropped; no exception may end
    // the worker, and with it the process.
    try {
      pass(core);
    } catch (const std::exception&) {
    }
  }
  return 0;
}

}  // namespace mvcam

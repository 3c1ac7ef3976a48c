// Starting a display thread that shares the display's core.
#pragma once

#include "capture/display/display_core.h"
#include "capture/display/unique_handle.h"

#include <w32/sync.h>

#include <memory>

namespace mvcam {

// Starts `main` with a heap std::shared_ptr<DisplayCore> as its parameter;
// the thread takes it over and releases it when it ends. An empty handle
// when the thread cannot start.
UniqueHandle StartDisplayThread(LPTHREAD_START_ROUTINE main, const std::shared_ptr<DisplayCore>& core,
                                DWORD* threadId = nullptr);

}  // namespace mvcam

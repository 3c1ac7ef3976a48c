/*
 * Gives a new thread its own counted reference to the core through one heap pointer, which is
 * freed here if the thread cannot start.
 */
#include "capture/display/display_thread.h"

namespace mvcam {

UniqueHandle StartDisplayThread(LPTHREAD_START_ROUTINE main, const std::shared_ptr<DisplayCore>& core,
                                DWORD* threadId) {
  auto reference = std::make_unique<std::shared_ptr<DisplayCore>>(core);
  HANDLE thread = CreateThread(nullptr, 0, main, reference.get(), 0, threadId);
  if (!thread) return UniqueHandle();
  reference.release();  // the thread's now
  return UniqueHandle(thread);
}

}  // namespace mvcam

#include "capture/record/message_pump.h"

#include <w32/sync.h>
#include <w32/user.h>

namespace mvcam {

void PumpThreadMessages(DWORD milliseconds, const std::function<bool()>& busy, DWORD limit) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= limit) return;
    if (elapsed >= milliseconds && !(busy && busy())) return;
    // Wake for the next message or after a short while.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

}  // namespace mvcam

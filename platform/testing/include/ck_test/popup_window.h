// A caller's window for tests of what lives in one: a visible top-level
// popup at the screen's top-left corner, of a class registered for it.
#pragma once

#include <w32/user.h>

namespace ck_test {

// Registers `className` with `proc` (once; later calls find it registered)
// and makes a window of it `width` x `height`; null when that fails.
inline HWND MakePopupWindow(const wchar_t* className, WNDPROC proc, int width, int height) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return CreateWindowExW(0, className, L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                         nullptr, nullptr);
}

}  // namespace ck_test

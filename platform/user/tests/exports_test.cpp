// The window functions are found by name in libw32.so, as a library built
// from Windows code binds them.
#include <ck_test/test_env.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

namespace {

// Finds the library that supplies CreateWindowExW to this process and looks up a list of window
// functions in it by plain name. LayerPath asks dladdr for the file behind the function's address,
// so the test needs no fixed path; it gives an empty string when that fails. The test then opens
// that path and resolves the names one by one.
std::string LayerPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&CreateWindowExW), &info) || !info.dli_fname) return {};
  return info.dli_fname;
}

TEST(UserExports, EveryFunctionIsExportedUnderItsPlainName) {
  ck_test::Library lib(LayerPath());
  ASSERT_TRUE(lib.ok()) << lib.error();
  // A newly exported function is covered only once its name is added here. Names compiled with C++
  // mangling would not be found.
  const char* names[] = {
      "RegisterClassA", "RegisterClassW", "RegisterClassExA", "RegisterClassExW",
      "UnregisterClassA", "UnregisterClassW", "CreateWindowExA", "CreateWindowExW",
      "DestroyWindow", "IsWindow", "GetParent", "SetParent", "ShowWindow", "IsWindowVisible",
      "EnableWindow", "SetWindowTextW", "GetWindowTextW", "GetDlgItem", "GetDlgCtrlID",
      "SetWindowLongPtrW", "GetWindowLongPtrW", "DefWindowProcW", "DefWindowProcA",
      "CallWindowProcW", "GetMessageW", "PeekMessageW", "TranslateMessage", "DispatchMessageW",
      "PostQuitMessage", "PostThreadMessageW", "PostMessageW", "SendMessageW",
      "SendMessageTimeoutW", "MsgWaitForMultipleObjects", "MsgWaitForMultipleObjectsEx",
      "InvalidateRect", "ValidateRect", "UpdateWindow", "BeginPaint", "EndPaint", "SetTimer",
      "KillTimer", "MoveWindow", "SetWindowPos", "SetCapture", "ReleaseCapture", "GetCapture",
      "SetFocus", "GetFocus", "SetCursor", "LoadCursorW", "GetClientRect", "GetWindowRect",
      "ClientToScreen", "ScreenToClient", "GetSystemMetrics", "SetWindowsHookExW",
      "CallNextHookEx", "UnhookWindowsHookEx", "GetKeyState", "GetAsyncKeyState",
      "MessageBoxW", "MessageBoxA"};
  // EXPECT rather than ASSERT lets one run report all missing names.
  for (const char* name : names) EXPECT_NE(lib.Symbol(name), nullptr) << name;
}

}  // namespace

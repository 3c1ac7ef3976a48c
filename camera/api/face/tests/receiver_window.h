// A receiver window on the test's thread, as a caller of the library has
// one: it keeps the notification messages it gets and frees the text that
// 50000 carries, as the receiver must.
#pragma once

#include <w32/com.h>
#include <w32/user.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace mvcam_test {

class ReceiverWindow {
 public:
  struct Got {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::wstring text;  // the path 50000 carried
  };

  ReceiverWindow() {
    static ATOM atom = [] {
      WNDCLASSEXW c{};
      c.cbSize = sizeof c;
      c.lpfnWndProc = &Procedure;
      c.lpszClassName = L"MvcamTestReceiver";
      return RegisterClassExW(&c);
    }();
    hwnd_ = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(atom)), L"receiver", 0, 0, 0, 10,
                            10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~ReceiverWindow() { DestroyWindow(hwnd_); }
  ReceiverWindow(const ReceiverWindow&) = delete;
  ReceiverWindow& operator=(const ReceiverWindow&) = delete;

  HWND hwnd() const { return hwnd_; }
  const std::vector<Got>& got() const { return got_; }

  // Dispatches this thread's messages until `n` notifications came or the
  // limit passed.
  bool PumpUntil(size_t n, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    // One message at a time, so that a queue that never empties (paints
    // and frames coming faster than a slow run handles them) neither hides
    // the result nor outlasts the limit.
    while (got_.size() < n && std::chrono::steady_clock::now() < until) {
      MSG msg;
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        continue;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return got_.size() >= n;
  }

 private:
  static LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<ReceiverWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && message >= 50000 && message <= 50005) {
      Got g{message, wParam, lParam, {}};
      if (message == 50000) {
        BSTR text = reinterpret_cast<BSTR>(wParam);
        g.text.assign(text, SysStringLen(text));
        SysFreeString(text);
      }
      self->got_.push_back(g);
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  HWND hwnd_ = nullptr;
  std::vector<Got> got_;
};

}  // namespace mvcam_test

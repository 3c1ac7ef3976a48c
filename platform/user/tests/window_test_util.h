// A test window class whose procedure records the messages it gets and
// lets a test take over single messages.
#pragma once

#include <w32/handle.h>
#include <w32/sync.h>
#include <w32/user.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace uitest {

// Records what a window procedure is called with, so that a test can send messages and then check
// which arrived, in what order and on which thread. RecordingProc logs a message as a Seen in the
// one Recorder, offers it to the test's handler and falls back to DefWindowProcW. The Make
// functions register the class themselves, so a test can start with them. The log and the handlers
// outlive the windows, so a test that needs a fresh start calls Reset() first.
struct Seen {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD tid;
};

// Handler for one window; returns true when it handled the message.
using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

class Recorder {
 public:
  static Recorder& Get() {
    // Not deleted, so a window procedure that runs late in process exit still finds a live lock
    // and log.
    static Recorder* r = new Recorder();
    return *r;
  }
  void Add(const Seen& s) {
    std::lock_guard<std::mutex> lock(m_);
    log_.push_back(s);
  }
  // Returns a copy, so Messages() and Count() walk it without holding m_, which is not recursive
  // and which Log() itself takes.
  std::vector<Seen> Log() {
    std::lock_guard<std::mutex> lock(m_);
    return log_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_);
    log_.clear();
  }
  // The messages of `hwnd` (all windows for null) that are in `only` (all
  // messages when empty), in order.
  std::vector<UINT> Messages(HWND hwnd = nullptr, std::vector<UINT> only = {}) {
    std::vector<UINT> out;
    for (const Seen& s : Log()) {
      if (hwnd && s.hwnd != hwnd) continue;
      if (!only.empty()) {
        bool keep = false;
        for (UINT m : only) keep |= m == s.message;
        if (!keep) continue;
      }
      out.push_back(s.message);
    }
    return out;
  }
  int Count(HWND hwnd, UINT message) {
    int n = 0;
    for (const Seen& s : Log())
      if (s.hwnd == hwnd && s.message == message) ++n;
    return n;
  }
  void SetHandler(HWND hwnd, Handler h) {
    std::lock_guard<std::mutex> lock(m_);
    handlers_[hwnd] = std::move(h);
  }
  // Handler for windows being created (before their handle is known).
  void SetNextHandler(Handler h) {
    std::lock_guard<std::mutex> lock(m_);
    next_ = std::move(h);
  }
  // A window without an entry of its own gets next_, during creation and afterwards, until
  // SetNextHandler() or Reset() replaces it. The handler is returned by value so that it runs
  // outside m_ and may itself use the Recorder or send messages.
  Handler HandlerOf(HWND hwnd) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = handlers_.find(hwnd);
    if (it != handlers_.end()) return it->second;
    return next_;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(m_);
    log_.clear();
    handlers_.clear();
    next_ = nullptr;
  }

 private:
  std::mutex m_;
  std::vector<Seen> log_;
  std::map<HWND, Handler> handlers_;
  Handler next_;
};

inline LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before the handler is asked, so messages that a handler takes over are in the log too.
  Recorder::Get().Add(Seen{hwnd, message, wParam, lParam, GetCurrentThreadId()});
  if (Handler h = Recorder::Get().HandlerOf(hwnd)) {
    // The result when a handler returns true without storing one.
    LRESULT r = 0;
    if (h(hwnd, message, wParam, lParam, &r)) return r;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

constexpr const wchar_t* kClass = L"UiTestWindow";

inline void RegisterTestClass(UINT style = CS_DBLCLKS) {
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = RecordingProc;
  wc.cbWndExtra = 2 * sizeof(LONG_PTR);
  wc.lpszClassName = kClass;
  // The result is ignored because the Make functions come here each time: a repeat fails as a
  // duplicate and the first registration stays. A test that wants another style must therefore
  // register before it makes its first window.
  RegisterClassW(&wc);
}

inline HWND MakeTopLevel(int x = 100, int y = 100, int w = 400, int h = 300,
                         DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
  RegisterTestClass();
  return CreateWindowExW(0, kClass, L"top", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

inline HWND MakeChild(HWND parent, int id, int x, int y, int w, int h,
                      DWORD style = WS_CHILD | WS_VISIBLE) {
  RegisterTestClass();
  // For a WS_CHILD window the menu argument carries the control id, so a caller's own style must
  // keep WS_CHILD.
  return CreateWindowExW(0, kClass, L"child", style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

// Destroys a window at the end of a scope.
class ScopedWindow {
 public:
  explicit ScopedWindow(HWND h = nullptr) : h_(h) {}
  ~ScopedWindow() {
    // The test may have destroyed the window already, hence the IsWindow() check.
    if (h_ && IsWindow(h_)) DestroyWindow(h_);
  }
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;
  operator HWND() const { return h_; }
  HWND get() const { return h_; }

 private:
  HWND h_;
};

}  // namespace uitest

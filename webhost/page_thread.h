// The page's thread: one apartment that pumps messages, as a browser's page
// thread does. Work is handed to it as window messages, so work that
// arrives while a control's method waits (and pumps) runs inside that pump.
#pragma once

#include <w32/types.h>

#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace webhost {

class PageThread {
 public:
  PageThread();
  ~PageThread();  // ends the loop and joins
  PageThread(const PageThread&) = delete;
  PageThread& operator=(const PageThread&) = delete;

  void Post(std::function<void()> task);

 private:
  static LRESULT CALLBACK DispatcherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Run(std::promise<void>* ready);
  void RunPending();

  std::mutex m_;
  std::deque<std::function<void()>> tasks_;
  HWND dispatcher_ = nullptr;
  DWORD threadId_ = 0;
  std::thread thread_;
};

}  // namespace webhost

/*
 * Runs queued tasks one after another in a single-threaded COM apartment. Post puts a task in a
 * locked queue and sends kRunTasks to a window owned by the thread, whose procedure drains the
 * queue there. Destruction ends the message loop, then runs what is still queued.
 */
#include "page_thread.h"

#include <w32/com.h>
#include <w32/sync.h>
#include <w32/user.h>

namespace webhost {
namespace {
constexpr UINT kRunTasks = WM_APP + 1;
}

PageThread::PageThread() {
  std::promise<void> ready;
  auto started = ready.get_future();
  thread_ = std::thread([this, &ready] { Run(&ready); });
  // threadId_ and dispatcher_ must be set before Post or the destructor can use them.
  started.wait();
}

PageThread::~PageThread() {
  PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
  if (thread_.joinable()) thread_.join();
}

void PageThread::Post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> g(m_);
    tasks_.push_back(std::move(task));
  }
  PostMessageW(dispatcher_, kRunTasks, 0, 0);
}

void PageThread::RunPending() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard<std::mutex> g(m_);
      // One message drains the whole queue, so the messages of tasks already taken end here.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs with m_ released, so a task may call Post, or pump messages and re-enter RunPending,
    // without deadlock.
    task();
  }
}

LRESULT CALLBACK PageThread::DispatcherProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunTasks) {
    auto* self = reinterpret_cast<PageThread*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) self->RunPending();
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void PageThread::Run(std::promise<void>* ready) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  threadId_ = GetCurrentThreadId();
  WNDCLASSW wc{};
  wc.lpfnWndProc = &PageThread::DispatcherProc;
  wc.lpszClassName = L"ControlHostDispatcher";
  RegisterClassW(&wc);
  dispatcher_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(dispatcher_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ready->set_value();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  RunPending();  // what was handed over last (releases of closed pages)
  DestroyWindow(dispatcher_);
  CoUninitialize();
}

}  // namespace webhost

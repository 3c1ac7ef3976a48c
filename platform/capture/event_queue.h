// The graph's event queue: filters push from any thread, the application
// takes events with or without waiting. A manual-reset event handle is
// signalled while events wait.
#pragma once

#include <w32/types.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace w32 {
namespace capture {

class EventQueue {
 public:
  EventQueue();
  ~EventQueue();  // releases what waiting events hold
  EventQueue(const EventQueue&) = delete;
  EventQueue& operator=(const EventQueue&) = delete;

  // EC_DEVICE_LOST keeps a reference on its IUnknown until FreeParams.
  void Push(LONG code, LONG_PTR param1, LONG_PTR param2);
  // False when nothing arrives within `milliseconds` (negative: no limit).
  bool Take(LONG milliseconds, LONG* code, LONG_PTR* param1, LONG_PTR* param2);
  static void FreeParams(LONG code, LONG_PTR param1, LONG_PTR param2);

  // Waits for EC_COMPLETE, EC_ERRORABORT or EC_USERABORT (seen since the
  // last ResetCompletion) without taking it from the queue.
  bool WaitCompletion(LONG milliseconds, LONG* code);
  void ResetCompletion();

  HANDLE handle() const { return handle_; }
  // Posts `message` with `instance` to `window` for each new event (0: none).
  void SetNotifyWindow(LONG_PTR window, LONG message, LONG_PTR instance);
  void SetNotifyFlags(LONG flags);
  LONG notifyFlags() const;

 private:
  struct Event {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
  };

  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<Event> events_;
  LONG completion_ = 0;
  HANDLE handle_;
  LONG_PTR window_ = 0;
  LONG message_ = 0;
  LONG_PTR instance_ = 0;
  LONG flags_ = 0;
};

}  // namespace capture
}  // namespace w32

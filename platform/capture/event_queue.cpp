/*
 * Queues graph events and announces them through a waitable handle, a condition variable and an
 * optional window message. Push feeds all three; Take removes events in order, while
 * WaitCompletion watches a separate code that Take does not clear. The mutex guards the queue, the
 * completion code and the notification settings.
 */
#include "capture/event_queue.h"

#include "capture/debug.h"
#include "capture/window_messages.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/graph.h>
#include <w32/handle.h>
#include <w32/sync.h>

#include <chrono>

namespace w32 {
namespace capture {

// A manual-reset event, initially unset: it stays signaled while events are queued, however many
// threads wait on it.
EventQueue::EventQueue() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

EventQueue::~EventQueue() {
  for (const Event& e : events_) FreeParams(e.code, e.param1, e.param2);
  if (handle_) CloseHandle(handle_);
}

void EventQueue::Push(LONG code, LONG_PTR param1, LONG_PTR param2) {
  // The queued event holds a reference so the object survives until it is read. Whoever takes the
  // event gives it back through FreeParams; the destructor does so for events left over.
  if (code == EC_DEVICE_LOST && param1) reinterpret_cast<IUnknown*>(param1)->AddRef();
  LONG_PTR window;
  LONG message;
  LONG_PTR instance;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back({code, param1, param2});
    if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) completion_ = code;
    if (handle_) SetEvent(handle_);
    // The flag silences only the window message; the event is still queued and signaled.
    window = (flags_ & AM_MEDIAEVENT_NONOTIFY) ? 0 : window_;
    message = message_;
    instance = instance_;
  }
  // Take and WaitCompletion share this condition but wait for different things, so waking just one
  // thread could pick one that cannot proceed.
  arrived_.notify_all();
  if (window) PostWindowMessage(window, static_cast<UINT>(message), 0, instance);
}

bool EventQueue::Take(LONG milliseconds, LONG* code, LONG_PTR* param1, LONG_PTR* param2) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto ready = [this] { return !events_.empty(); };
  // A negative timeout waits without limit; 0 only polls.
  if (milliseconds < 0)
    arrived_.wait(lock, ready);
  else if (!arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready))
    return false;
  Event e = events_.front();
  events_.pop_front();
  // Reset under the lock and only when the last event leaves, so the handle cannot miss a
  // concurrent Push.
  if (events_.empty() && handle_) ResetEvent(handle_);
  *code = e.code;
  *param1 = e.param1;
  *param2 = e.param2;
  return true;
}

void EventQueue::FreeParams(LONG code, LONG_PTR param1, LONG_PTR) {
  if (code == EC_DEVICE_LOST && param1) reinterpret_cast<IUnknown*>(param1)->Release();
}

bool EventQueue::WaitCompletion(LONG milliseconds, LONG* code) {
  std::unique_lock<std::mutex> lock(mutex_);
  auto done = [this] { return completion_ != 0; };
  if (milliseconds < 0)
    arrived_.wait(lock, done);
  else if (!arrived_.wait_for(lock, std::chrono::milliseconds(milliseconds), done))
    return false;
  if (code) *code = completion_;
  return true;
}

void EventQueue::ResetCompletion() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without this, the next WaitCompletion would return at once with the old code.
  completion_ = 0;
}

void EventQueue::SetNotifyWindow(LONG_PTR window, LONG message, LONG_PTR instance) {
  std::lock_guard<std::mutex> lock(mutex_);
  window_ = window;
  message_ = message;
  instance_ = instance;
}

void EventQueue::SetNotifyFlags(LONG flags) {
  std::lock_guard<std::mutex> lock(mutex_);
  flags_ = flags;
}

LONG EventQueue::notifyFlags() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return flags_;
}

}  // namespace capture
}  // namespace w32

#include "api/frame/session_lock.h"

#include <w32/user.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace mvcam {

namespace {

// A recursive lock whose waiters wake every few milliseconds to handle
// what other threads sent them.
struct Owner {
  std::mutex mutex;
  std::condition_variable freed;
  std::thread::id holder;
  int depth = 0;
};

Owner& TheLock() {
  static Owner lock;
  return lock;
}

// How long one wait lasts before the waiting thread looks for messages
// sent to it.
constexpr std::chrono::milliseconds kSendCheck(2);

void HandleSentMessages() {
  // Only what other threads sent to this thread's windows; posted
  // messages and input stay for the caller's own loop.
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

SessionLock::SessionLock() {
  Owner& lock = TheLock();
  const std::thread::id me = std::this_thread::get_id();
  std::unique_lock<std::mutex> guard(lock.mutex);
  while (lock.depth > 0 && lock.holder != me) {
    if (lock.freed.wait_for(guard, kSendCheck) == std::cv_status::no_timeout) continue;
    guard.unlock();
    HandleSentMessages();
    guard.lock();
  }
  lock.holder = me;
  ++lock.depth;
}

SessionLock::~SessionLock() {
  Owner& lock = TheLock();
  std::lock_guard<std::mutex> guard(lock.mutex);
  if (--lock.depth == 0) {
    lock.holder = std::thread::id();
    lock.freed.notify_one();
  }
}

}  // namespace mvcam

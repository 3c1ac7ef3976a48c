// Per-thread state of the window system and what happens when a thread
// ends: its windows are destroyed, its hooks removed, its queue retired and
// every sender still waiting on it released with 0.
#include "user/user_thread.h"

#include "sync/thread_state.h"
#include "user/hooks.h"
#include "user/input_state.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/sync.h>

#include <unistd.h>

namespace w32 {
namespace user {

void RegisterQueue(const std::shared_ptr<MessageQueue>& queue);
void UnregisterQueue(DWORD tid);

namespace {

struct Holder {
  std::unique_ptr<UserThread> thread;
  ~Holder();
};

thread_local Holder t_holder;
// Plain pointer, safe to read while thread-local objects are being
// destroyed: null once the state has gone.
thread_local UserThread* t_alive = nullptr;

Holder::~Holder() {
  if (thread) thread->End();
  t_alive = nullptr;
}

void OnThreadEnd() {
  if (t_alive) t_alive->End();
}

// The windows of thread `tid` that a DestroyWindow of their own would not
// reach through a parent of the same thread.
std::vector<HWND> RootWindowsOfThread(DWORD tid) {
  std::vector<HWND> roots;
  std::lock_guard<std::mutex> lock(UserLock());
  for (auto& w : AllWindowsLocked()) {
    if (w->tid != tid || w->destroying) continue;
    auto parent = w->parent ? LookupWindowLocked(w->parent) : nullptr;
    if (!parent || parent->tid != tid) roots.push_back(w->handle);
  }
  return roots;
}

void DropThreadWindowsQuietly(DWORD tid) {
  std::lock_guard<std::mutex> lock(UserLock());
  for (auto& w : AllWindowsLocked()) {
    if (w->tid != tid) continue;
    w->destroying = true;
    RemoveWindow(w->handle);
  }
}

}  // namespace

UserThread::UserThread(DWORD tid) : tid_(tid), queue_(std::make_shared<MessageQueue>(tid)) {
  CopyDeliveredKeys(keys);
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  queue_->lastPump = GetTickCount64();
  RegisterQueue(queue_);
}

UserThread& UserThread::Current() {
  if (!t_holder.thread) {
    static std::once_flag once;
    std::call_once(once, [] { sync::AddThreadEndHook(&OnThreadEnd); });
    // The sync core's state of this thread is made first, so that it is
    // finished after ours.
    sync::ThreadSyncState::Current();
    t_holder.thread = std::make_unique<UserThread>(GetCurrentThreadId());
    t_alive = t_holder.thread.get();
  }
  return *t_holder.thread;
}

void UserThread::End() {
  if (ended_) return;
  ended_ = true;
  // At process exit on the main thread the libraries that own window
  // procedures may be gone already: windows go without messages.
  if (tid_ == static_cast<DWORD>(getpid())) {
    DropThreadWindowsQuietly(tid_);
  } else {
    for (int round = 0; round < 16; ++round) {
      auto roots = RootWindowsOfThread(tid_);
      if (roots.empty()) break;
      for (HWND h : roots) DestroyWindow(h);
    }
    DropThreadWindowsQuietly(tid_);
  }
  RemoveHooksOfThread(tid_);

  std::deque<std::shared_ptr<SentMessage>> waiting;
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  queue_->dead = true;
  waiting.swap(queue_->sent);
  queue_->posted.clear();
  queue_->input.clear();
  queue_->timers.clear();
  queue_->paintCount = 0;
  for (auto& s : waiting) {
    s->result = 0;
    s->done = true;
    s->dropped = true;
    if (s->sender) s->sender->WakeWaiters();
  }
  UnregisterQueue(tid_);
}

}  // namespace user
}  // namespace w32

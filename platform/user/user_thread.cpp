// Per-thread state of the window system and what happens when a thread
// ends: its windows are destroyed (without messages), its hooks removed,
// its queue retired and every sender still waiting on it released with 0.
#include "user/user_thread.h"

#include "sync/thread_state.h"
#include "user/hooks.h"
#include "user/input_state.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/sync.h>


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

// Under UserLock(): `hwnd` and every window below it, children first.
void CollectTree(HWND hwnd, std::vector<HWND>* out) {
  auto win = LookupWindowLocked(hwnd);
  if (!win) return;
  for (HWND c : win->children) CollectTree(c, out);
  out->push_back(hwnd);
}

// The thread's windows go, and with them any child window they still
// parent, whichever thread made it.
void DropThreadWindowsQuietly(DWORD tid) {
  std::lock_guard<std::mutex> lock(UserLock());
  std::vector<HWND> doomed;
  for (auto& w : AllWindowsLocked())
    if (w->tid == tid) CollectTree(w->handle, &doomed);
  for (HWND h : doomed) {
    auto w = LookupWindowLocked(h);
    if (!w) continue;
    w->destroying = true;
    RemoveWindow(h);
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
  // The thread can no longer handle messages, so its windows go without
  // any: no window procedure runs for them, as on Windows, where a window
  // whose thread has exited is destroyed by the system. (Running them here
  // could reach objects that other threads have already freed.)
  DropThreadWindowsQuietly(tid_);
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

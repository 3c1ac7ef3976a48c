// Per-thread state of the sync core and the abandonment of mutexes held by a
// thread that ends.
#include "sync/thread_state.h"

#include "sync/mutex_object.h"
#include "sync/thread_object.h"
#include "sync/waitable.h"

#include <w32/sync.h>

#include <algorithm>

namespace w32 {
namespace sync {

namespace {

// Finishes the thread's state when the thread ends, whichever way it ends
// (return from its routine, ExitThread, or a thread the layer did not start).
struct StateHolder {
  std::unique_ptr<ThreadSyncState> state;
  ~StateHolder() {
    if (state) state->Finish();
  }
};

thread_local StateHolder t_state;

struct EndHooks {
  std::mutex lock;
  std::vector<ThreadEndHook> hooks;
};

EndHooks& TheEndHooks() {
  static EndHooks* hooks = new EndHooks();  // lives to process exit
  return *hooks;
}

}  // namespace

void AddThreadEndHook(ThreadEndHook hook) {
  EndHooks& h = TheEndHooks();
  std::lock_guard<std::mutex> lock(h.lock);
  h.hooks.push_back(hook);
}

ThreadSyncState& ThreadSyncState::Current() {
  if (!t_state.state) t_state.state = std::make_unique<ThreadSyncState>(GetCurrentThreadId());
  return *t_state.state;
}

void ThreadSyncState::AddOwned(const std::shared_ptr<MutexObject>& mutex) {
  owned_.push_back(mutex);
}

void ThreadSyncState::RemoveOwned(const MutexObject* mutex) {
  owned_.erase(std::remove_if(owned_.begin(), owned_.end(),
                              [&](const std::weak_ptr<MutexObject>& w) {
                                auto p = w.lock();
                                return !p || p.get() == mutex;
                              }),
               owned_.end());
}

std::shared_ptr<ThreadObject> ThreadSyncState::Self() {
  if (!self_) {
    auto self = std::make_shared<ThreadObject>(false);
    self->Started(tid_);
    self_ = std::move(self);
  }
  return self_;
}

void ThreadSyncState::SetSelf(std::shared_ptr<ThreadObject> self) { self_ = std::move(self); }

void ThreadSyncState::Finish() {
  if (!hooksRun_) {
    hooksRun_ = true;
    std::vector<ThreadEndHook> hooks;
    {
      EndHooks& h = TheEndHooks();
      std::lock_guard<std::mutex> lock(h.lock);
      hooks = h.hooks;
    }
    for (ThreadEndHook hook : hooks) hook();
  }
  std::lock_guard<std::mutex> lock(SyncLock());
  if (finished_) return;
  finished_ = true;
  // Abandon before signalling the thread, so a waiter woken by the thread's
  // end already finds its mutexes free.
  auto owned = std::move(owned_);
  owned_.clear();
  for (auto& w : owned)
    if (auto m = w.lock()) m->Abandon(tid_);
  if (self_) self_->Finish(exitCode_);
  self_.reset();
}

}  // namespace sync
}  // namespace w32

// What the sync core knows about each thread of the process: its id, the
// mutexes it owns (abandoned when it ends) and, when one exists, the thread
// object that its handles name.
#pragma once

#include <w32/types.h>

#include <memory>
#include <vector>

namespace w32 {
namespace sync {

class MutexObject;
class ThreadObject;

class ThreadSyncState {
 public:
  explicit ThreadSyncState(DWORD tid) : tid_(tid) {}
  ThreadSyncState(const ThreadSyncState&) = delete;
  ThreadSyncState& operator=(const ThreadSyncState&) = delete;

  // The calling thread's state, made on first use and finished when the
  // thread ends (also for threads the layer did not start).
  static ThreadSyncState& Current();

  DWORD tid() const { return tid_; }

  // Under SyncLock(): ownership bookkeeping of mutexes.
  void AddOwned(const std::shared_ptr<MutexObject>& mutex);
  void RemoveOwned(const MutexObject* mutex);

  // The thread object of this thread; made on first use for threads that
  // the layer did not start (GetCurrentThread()'s pseudo handle).
  std::shared_ptr<ThreadObject> Self();
  void SetSelf(std::shared_ptr<ThreadObject> self);

  // The exit code that the thread object gets when the thread ends.
  void SetExitCode(DWORD code) { exitCode_ = code; }

  // Abandons the mutexes still owned and signals the thread object. Runs
  // once, when the thread returns or exits.
  void Finish();

 private:
  const DWORD tid_;
  DWORD exitCode_ = 0;
  bool finished_ = false;
  bool hooksRun_ = false;
  std::vector<std::weak_ptr<MutexObject>> owned_;
  std::shared_ptr<ThreadObject> self_;
};

}  // namespace sync
}  // namespace w32

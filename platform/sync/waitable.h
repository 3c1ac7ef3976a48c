// The waitable core of the layer, for the areas that add objects a thread
// can wait on (message queues, processes, pipes, change notifications).
//
// Model
//   Every waitable object derives from Waitable and keeps its state under
//   the one process-wide SyncLock(). A wait call builds a Wait (the objects,
//   wait-all or wait-any, the waiting thread) and either completes at once or
//   registers itself with every object it names and sleeps. Whoever makes an
//   object signalled calls WakeWaiters() under the lock; that completes the
//   registered waits it can, first come first served, and performs the
//   acquisition for them (an auto-reset event resets, a semaphore counts
//   down, a mutex changes owner) before the waiting thread even wakes. So a
//   wait-all takes all its objects in one step, PulseEvent releases exactly
//   the threads waiting at that moment, and no wake-up is ever lost.
//
// Adding a kind of object
//   Derive from Waitable, answer IsSignaledFor() and, if a satisfied wait
//   consumes something, override Acquire(). Change state only while holding
//   SyncLock() and call WakeWaiters() after any change that may have made
//   the object signalled.
//
// Extra wake sources (MsgWaitForMultipleObjects)
//   A thread's message queue is itself a Waitable that is signalled while
//   input of the asked kinds is waiting, and whose Acquire() marks that input
//   as seen. MsgWaitForMultipleObjects then calls
//     WaitForObjects(objects + [queue], waitAll, timeout)
//   and a result of WAIT_OBJECT_0 + count means "a message arrived". With
//   wait-all the queue is one more condition, as on Windows (all objects
//   signalled and input waiting). Posting a message takes SyncLock(),
//   updates the queue and calls queue->WakeWaiters().
#pragma once

#include <w32/handle.h>
#include <w32/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace w32 {
namespace sync {

class ThreadSyncState;
struct Wait;

// The lock under which every waitable object's state changes and every wait
// is decided. Never destroyed, so waits at process exit stay safe.
W32API std::mutex& SyncLock();

class W32API Waitable : public Object {
 public:
  ~Waitable() override;

  // Under SyncLock(): whether a wait by thread `tid` would be satisfied by
  // this object now (a mutex owned by tid is signalled for tid).
  virtual bool IsSignaledFor(DWORD tid) const = 0;

  // Under SyncLock(): called when a wait by `thread` is satisfied by this
  // object. Returns true when the acquisition took over an abandoned mutex.
  virtual bool Acquire(ThreadSyncState& thread) {
    (void)thread;
    return false;
  }

  // Under SyncLock(): completes every registered wait that the objects' new
  // states satisfy and wakes its thread.
  void WakeWaiters();

  // Under SyncLock(): how many waits are registered on this object (for
  // tests and diagnostics: "is anybody blocked on it yet").
  size_t WaiterCount() const { return waiters_.size(); }

 private:
  friend struct WaitAccess;
  std::vector<Wait*> waiters_;  // registration order
};

// Called on a thread that ends, before the mutexes it owns are abandoned and
// its thread object is signalled, so that an area can release what the
// thread held first (the window system destroys the thread's windows).
// Hooks run once per thread, in the order they were added, without
// SyncLock() held.
using ThreadEndHook = void (*)();
W32API void AddThreadEndHook(ThreadEndHook hook);

// Waits on `objects` (at most MAXIMUM_WAIT_OBJECTS + 1, none null) for the
// calling thread. Results as WaitForMultipleObjects: WAIT_OBJECT_0 + i,
// WAIT_ABANDONED_0 + i, WAIT_TIMEOUT, or WAIT_FAILED with the last error
// set (ERROR_INVALID_PARAMETER for an empty set or the same object twice in
// a wait-all). `milliseconds` may be INFINITE.
W32API DWORD WaitForObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                            DWORD milliseconds);

// The waitable object a kernel handle names (the pseudo handle of the
// current thread included), or null with ERROR_INVALID_HANDLE set.
W32API std::shared_ptr<Waitable> LookupWaitable(HANDLE h);

}  // namespace sync
}  // namespace w32

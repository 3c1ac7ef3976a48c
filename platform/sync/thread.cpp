// Threads: CreateThread, _beginthreadex, ExitThread, GetExitCodeThread,
// ResumeThread, GetThreadId and the ids of the current thread and process.
#include "sync/thread_object.h"
#include "sync/thread_state.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>

namespace w32 {
namespace sync {

// Runs on the new thread. The id is published before the suspension is waited out, so the creator
// gets it even from a thread created suspended. The creator's wait for the id and this wait for
// the count share one condition variable, which is why each has its own predicate and wakes go to
// all.
void ThreadObject::Started(DWORD tid) {
  std::unique_lock<std::mutex> lock(SyncLock());
  tid_ = tid;
  changed_.notify_all();
  changed_.wait(lock, [&] { return suspendCount_ == 0; });
}

DWORD ThreadObject::WaitForStart() {
  std::unique_lock<std::mutex> lock(SyncLock());
  changed_.wait(lock, [&] { return tid_ != 0; });
  return tid_;
}

// Returns the count before the change: 1 for a suspended thread, which this lets go. A count of 0
// is left alone, so it cannot wrap.
DWORD ThreadObject::Resume() {
  std::lock_guard<std::mutex> lock(SyncLock());
  DWORD previous = suspendCount_;
  if (suspendCount_ > 0 && --suspendCount_ == 0) changed_.notify_all();
  return previous;
}

namespace {

struct StartBlock {
  std::shared_ptr<ThreadObject> self;
  LPTHREAD_START_ROUTINE start;
  void* parameter;
};

// SetSelf comes before the routine, so that a lookup of the current thread finds this object and
// does not make a second one. The exit code is stored before Finish, which hands it to the object;
// the later Finish at thread exit then finds its work done.
void* ThreadMain(void* arg) {
  std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(arg));
  ThreadSyncState& state = ThreadSyncState::Current();
  state.SetSelf(block->self);
  block->self->Started(state.tid());
  block->self.reset();  // the state and the handles keep the object now
  DWORD code = block->start(block->parameter);
  state.SetExitCode(code);
  state.Finish();
  return nullptr;
}

// A pseudo handle, recognised by its value and not looked up in the handle table.
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

std::shared_ptr<ThreadObject> LookupThread(HANDLE h) {
  if (h == kCurrentThread) return ThreadSyncState::Current().Self();
  auto thread = LookupHandleAs<ThreadObject>(h);
  if (!thread) SetLastError(ERROR_INVALID_HANDLE);
  return thread;
}

}  // namespace
}  // namespace sync
}  // namespace w32

using namespace w32::sync;

extern "C" {

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto self = std::make_shared<ThreadObject>((flags & CREATE_SUSPENDED) != 0);
  auto block = std::make_unique<StartBlock>(StartBlock{self, start, parameter});

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // The thread is never joined. Its end is seen through the thread object instead.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize > 0) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
    size_t size = stackSize < minimum ? minimum : stackSize;
    // Rounds up to whole pages: with 4096-byte pages, 70000 becomes 18 pages or 73728, and 65536
    // stays as it is. A size of 0 skips this and keeps the default.
    size = (size + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, size);
  }
  pthread_t thread;
  // The block stays owned here until the call has succeeded, so a failure frees it on return.
  int rc = pthread_create(&thread, &attr, ThreadMain, block.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    w32::SetLastErrorFromErrno(rc);
    return nullptr;
  }
  block.release();  // the new thread owns it
  DWORD tid = self->WaitForStart();
  if (threadId) *threadId = tid;
  return w32::InsertHandle(self);
}

// Ends the calling thread with its stack unwound (destructors run), like a
// return from the thread's routine with `exitCode`.
void ExitThread(DWORD exitCode) {
  // Stored first, because pthread_exit does not return to ThreadMain. The thread-local state's
  // destructor then calls Finish, which passes this code on.
  ThreadSyncState::Current().SetExitCode(exitCode);
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE h, LPDWORD exitCode) {
  auto thread = LookupThread(h);
  if (!thread) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The code depends on both the finished flag and the stored value, so they are read under the
  // lock that the ending thread holds while setting them.
  std::lock_guard<std::mutex> lock(SyncLock());
  *exitCode = thread->exitCode();
  return TRUE;
}

DWORD ResumeThread(HANDLE h) {
  auto thread = LookupThread(h);
  if (!thread) return static_cast<DWORD>(-1);
  return thread->Resume();
}

DWORD GetThreadId(HANDLE h) {
  auto thread = LookupThread(h);
  if (!thread) return 0;
  std::lock_guard<std::mutex> lock(SyncLock());
  return thread->tid();
}

DWORD GetCurrentThreadId() {
  thread_local DWORD tid = static_cast<DWORD>(syscall(SYS_gettid));
  return tid;
}

HANDLE GetCurrentThread() { return kCurrentThread; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

BOOL SwitchToThread() { return sched_yield() == 0; }

uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* arg,
                         unsigned flags, unsigned* threadId) {
  DWORD tid = 0;
  HANDLE h = CreateThread(static_cast<LPSECURITY_ATTRIBUTES>(security), stackSize,
                          start, arg, flags, &tid);
  // On failure this writes 0, where CreateThread leaves the caller's id untouched, and the null
  // handle becomes a return value of 0.
  if (threadId) *threadId = tid;
  return reinterpret_cast<uintptr_t>(h);
}

void _endthreadex(unsigned exitCode) { ExitThread(exitCode); }

}  // extern "C"

// The lock every export holds for its call, so that callers may use the
// library from any thread (a preview timer, a button handler, a worker).
// One lock for the session, its slots, its lists and the library-wide
// values around it. It is recursive: the standard interface's functions
// call the M_ exports, and a window procedure run while an export waits may
// call another.
//
// A thread waiting for the lock keeps handling the messages other threads
// send to its windows, so a holder that sends to the waiter's window (a
// display inside the caller's window, the receiver window) never deadlocks
// against it.
//
//   int WINAPI M_SetColorMode(int device, int mode) {
//     const mvcam::SessionLock lock;
//     ...
#pragma once

namespace mvcam {

class SessionLock {
 public:
  SessionLock();
  ~SessionLock();
  SessionLock(const SessionLock&) = delete;
  SessionLock& operator=(const SessionLock&) = delete;
};

}  // namespace mvcam

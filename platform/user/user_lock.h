// The lock of the window system.
//
// Window records, the class registry and each thread's input state (focus,
// capture, active window) change only under UserLock(). Message queues are
// waitable objects and keep their state under the sync core's SyncLock().
// Lock order: UserLock() first, then SyncLock(); never the other way round,
// and no window procedure, hook or callback ever runs under either.
#pragma once

#include <mutex>

namespace w32 {
namespace user {

std::mutex& UserLock();

}  // namespace user
}  // namespace w32

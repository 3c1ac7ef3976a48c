// Message queues as waitable objects, and the table of queues by thread.
#include "user/message_queue.h"

#include <w32/sync.h>

#include <unordered_map>

namespace w32 {
namespace user {

namespace {

// Decides when a thread's wait on its message queue is satisfied, and finds queues by thread id.
// Arriving input is recorded in changeBits and wakes waiters; IsSignaledFor tests either those
// bits or what is present now, and Acquire then uses up the bits that were waited for. The table
// holds weak pointers, so it does not keep a queue alive.
constexpr ULONGLONG kHungAfterMs = 5000;

bool IsKeyMessage(UINT m) { return m >= WM_KEYFIRST && m <= WM_KEYLAST; }

std::unordered_map<DWORD, std::weak_ptr<MessageQueue>>& QueueTable() {
  static auto* table = new std::unordered_map<DWORD, std::weak_ptr<MessageQueue>>();
  return *table;
}

}  // namespace

// While a reply is awaited, waitMask plays no part: only the finished reply, or a sent message if
// those are accepted, signals.
bool MessageQueue::IsSignaledFor(DWORD) const {
  if (awaited) return awaited->done || (acceptSends && !sent.empty());
  DWORD bits = waitPresent ? PresentBits() : changeBits;
  return (bits & waitMask) != 0;
}

// Bits outside the mask survive: with QS_KEY and QS_TIMER recorded and a mask of QS_KEY, QS_TIMER
// stays for a later wait.
bool MessageQueue::Acquire(sync::ThreadSyncState&) {
  // A satisfied wait has seen the new input; the next wait waits for more.
  if (!awaited && !waitPresent) changeBits &= ~waitMask;
  return false;
}

DWORD MessageQueue::PresentBits() const {
  DWORD bits = 0;
  if (!posted.empty() || quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (const MSG& m : input) {
    if (IsKeyMessage(m.message))
      bits |= QS_KEY;
    else if (m.message == WM_MOUSEMOVE)
      bits |= QS_MOUSEMOVE;
    else
      bits |= QS_MOUSEBUTTON;
  }
  if (!sent.empty()) bits |= QS_SENDMESSAGE;
  if (paintCount > 0) bits |= QS_PAINT;
  for (const Timer& t : timers)
    if (t.noticed) bits |= QS_TIMER;
  return bits;
}

void MessageQueue::Notice(DWORD bits) {
  changeBits |= bits;
  WakeWaiters();
}

// With timers due at 100 and 250 and now at 150, the first is marked and 250 is returned. Timers
// already noticed are skipped, and no waiter is woken here.
ULONGLONG MessageQueue::NoticeDueTimers(ULONGLONG now) {
  ULONGLONG next = 0;
  for (Timer& t : timers) {
    if (t.noticed) continue;
    if (t.due <= now) {
      t.noticed = true;
      changeBits |= QS_TIMER;
    } else if (next == 0 || t.due < next) {
      next = t.due;
    }
  }
  return next;
}

bool MessageQueue::IsHung(ULONGLONG now) const {
  return !waitingForMessage && now - lastPump > kHungAfterMs;
}

std::shared_ptr<MessageQueue> QueueOfThread(DWORD tid) {
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  auto it = QueueTable().find(tid);
  if (it == QueueTable().end()) return nullptr;
  auto q = it->second.lock();
  // A queue marked dead is refused even while others still hold it.
  if (!q || q->dead) return nullptr;
  return q;
}

// Under SyncLock().
void RegisterQueue(const std::shared_ptr<MessageQueue>& queue) {
  QueueTable()[queue->tid()] = queue;
}

void UnregisterQueue(DWORD tid) { QueueTable().erase(tid); }

}  // namespace user
}  // namespace w32

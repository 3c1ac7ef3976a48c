// One thread's message queue: posted messages, input, messages sent from
// other threads, the quit request, timers and the count of windows that
// wait for WM_PAINT.
//
// The queue is a waitable object of the sync core, signalled while input of
// the kinds its owner waits for is present (or, for the waits of GetMessage
// and MsgWaitForMultipleObjects, has arrived since the owner last looked),
// so MsgWaitForMultipleObjects is WaitForObjects(objects + [queue]).
#pragma once

#include "sync/waitable.h"

#include <w32/user.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace w32 {
namespace user {

class MessageQueue;

// A message sent to a window of another thread, or a call that must run on
// that thread (a hook, a window move); the sender waits for its result.
struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool ansi = false;                   // sent with an A function
  std::function<LRESULT()> call;       // runs instead of a window procedure
  // Under SyncLock():
  LRESULT result = 0;
  bool done = false;
  bool dropped = false;                // the receiver's thread ended first
  std::shared_ptr<MessageQueue> sender;  // null when nobody waits
};

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  ULONGLONG due = 0;
  bool noticed = false;  // its being due was reported to waits
};

class MessageQueue : public sync::Waitable {
 public:
  explicit MessageQueue(DWORD tid) : tid_(tid) {}
  DWORD tid() const { return tid_; }

  // ---- Under SyncLock().
  bool IsSignaledFor(DWORD tid) const override;
  bool Acquire(sync::ThreadSyncState& thread) override;
  // Kinds of input present now (QS_ bits).
  DWORD PresentBits() const;
  // New input of `bits` kinds arrived: record it and wake the owner.
  void Notice(DWORD bits);
  // Marks due timers as noticed; returns the earliest due time of the
  // timers not yet due (0 when none).
  ULONGLONG NoticeDueTimers(ULONGLONG now);
  // No pump for five seconds and not waiting for a message.
  bool IsHung(ULONGLONG now) const;

  bool dead = false;
  std::deque<MSG> posted;
  std::deque<MSG> input;
  std::deque<std::shared_ptr<SentMessage>> sent;
  bool quit = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  int paintCount = 0;  // this thread's windows that need WM_PAINT
  DWORD changeBits = 0;
  ULONGLONG lastPump = 0;
  bool waitingForMessage = false;

  // How the owner waits (set by the owner before it waits):
  //   awaited != null: a reply, or (acceptSends) a message sent to it;
  //   otherwise: input of `waitMask` kinds, present or new.
  DWORD waitMask = 0;
  bool waitPresent = false;
  const SentMessage* awaited = nullptr;
  bool acceptSends = true;

  // ---- Under UserLock(): the thread's input state.
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;

 private:
  const DWORD tid_;
};

// The queue of a thread by id, if it has one and is alive. Takes SyncLock().
std::shared_ptr<MessageQueue> QueueOfThread(DWORD tid);

}  // namespace user
}  // namespace w32

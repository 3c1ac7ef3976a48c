// Sending: SendMessageA/W, SendMessageTimeoutA/W, SendNotifyMessageW,
// InSendMessage(Ex), ReplyMessage, CallWindowProcA/W, IsHungAppWindow.
#include "user/ansi_text.h"
#include "user/messaging.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace w32 {
namespace user {

namespace {

// Calls a procedure, bridging 8-bit and wide text for the messages that
// carry text.
LRESULT CallBridged(WNDPROC proc, bool procUnicode, bool callerAnsi, HWND hwnd, UINT msg,
                    WPARAM wParam, LPARAM lParam) {
  // The flags have opposite senses, so unequal means the kinds agree: a wide procedure (true)
  // called by a wide caller (callerAnsi false) needs no conversion.
  if (procUnicode != callerAnsi) return proc(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_SETTEXT:
      if (!lParam) break;
      if (callerAnsi) {
        // The converted text lives only until the procedure returns, so the procedure has to copy
        // what it wants to keep.
        std::wstring wide = AnsiToWide(reinterpret_cast<const char*>(lParam));
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(wide.c_str()));
      } else {
        std::string ansi = WideToAnsi(reinterpret_cast<const wchar_t*>(lParam));
        return proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(ansi.c_str()));
      }
    case WM_GETTEXT: {
      if (!lParam || wParam == 0) break;
      if (callerAnsi) {
        std::wstring buf(wParam, L'\0');
        proc(hwnd, msg, wParam, reinterpret_cast<LPARAM>(buf.data()));
        std::string ansi = WideToAnsi(buf.c_str());
        // Converted text can need more bytes than the caller has room for, so it is cut to leave
        // space for the terminator. With wParam 4 and 5 bytes of text, 3 are copied, index 3 gets
        // the zero and 3 is returned.
        size_t n = std::min(ansi.size(), static_cast<size_t>(wParam - 1));
        memcpy(reinterpret_cast<char*>(lParam), ansi.data(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
      } else {
        // A wide character may need two bytes in 8-bit form, so the procedure gets twice the room:
        // 20 bytes for a caller asking for 10 characters. The result is then cut to the caller's
        // own size.
        std::string buf(wParam * 2, '\0');
        proc(hwnd, msg, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
        std::wstring wide = AnsiToWide(buf.c_str());
        size_t n = std::min(wide.size(), static_cast<size_t>(wParam - 1));
        wmemcpy(reinterpret_cast<wchar_t*>(lParam), wide.data(), n);
        reinterpret_cast<wchar_t*>(lParam)[n] = L'\0';
        return static_cast<LRESULT>(n);
      }
    }
    case WM_GETTEXTLENGTH: {
      // As on Windows the length may be larger than the text across kinds;
      // it is never smaller.
      LRESULT n = proc(hwnd, msg, wParam, lParam);
      // Five wide characters are reported as 10 to an 8-bit caller, enough for two bytes each. In
      // the other direction the byte count already covers the character count.
      return callerAnsi ? n * 2 : n;
    }
    default: break;
  }
  return proc(hwnd, msg, wParam, lParam);
}

// Whether `record` was sent by this thread and still waits for a reply.
struct WaitConfig {
  // A plain pointer; the shared_ptr held by the waiting function keeps the record alive while it
  // is set here.
  const SentMessage* awaited;
  bool acceptSends;
};

// Returns the former values for the caller to put back, since waits can nest on one queue. Call it
// with SyncLock held.
WaitConfig SwapWaitConfig(MessageQueue& q, WaitConfig next) {
  WaitConfig old{q.awaited, q.acceptSends};
  q.awaited = next.awaited;
  q.acceptSends = next.acceptSends;
  return old;
}

// ReceiverGone stands for a record that was finished by being dropped, not by an answer.
enum class WaitEnd { Replied, TimedOut, ReceiverGone };

// Waits for `record`'s reply on this thread. Unless `block`, messages sent
// to this thread are handled while waiting.
WaitEnd WaitForReply(UserThread& me, const std::shared_ptr<SentMessage>& record,
                     const std::shared_ptr<MessageQueue>& receiver, bool block, DWORD timeout,
                     bool noTimeoutIfNotHung) {
  // Fixed once for the whole wait, so time spent handling incoming messages counts against the
  // timeout.
  const auto start = std::chrono::steady_clock::now();
  MessageQueue& q = *me.queue();
  for (;;) {
    // Without this, two threads sending to each other would both wait forever. It runs outside
    // SyncLock because it calls window procedures and takes that lock itself.
    if (!block) ProcessIncomingSends(me);
    DWORD wait = INFINITE;
    {
      std::lock_guard<std::mutex> lock(sync::SyncLock());
      // Tested before the clock, so a reply that has arrived counts even if the time is up.
      if (record->done) return record->dropped ? WaitEnd::ReceiverGone : WaitEnd::Replied;
      if (timeout != INFINITE) {
        auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start)
                         .count();
        if (spent >= timeout) {
          // With `noTimeoutIfNotHung`, an expired timeout ends the wait only once the receiver is
          // hung. Until then the loop looks again every 100 ms.
          if (!noTimeoutIfNotHung || receiver->IsHung(GetTickCount64())) {
            // The receiver still handles the message later; nobody waits.
            record->sender.reset();
            return WaitEnd::TimedOut;
          }
          wait = 100;
        } else {
          // Waits only for what is left: with a timeout of 500 and 200 ms spent, 300.
          wait = static_cast<DWORD>(timeout - spent);
        }
      }
    }
    WaitConfig old;
    {
      std::lock_guard<std::mutex> lock(sync::SyncLock());
      // Set only for the time of the blocking wait; the old values return right after it, so that
      // an outer wait on this thread finds its own record again.
      old = SwapWaitConfig(q, WaitConfig{record.get(), !block});
    }
    // Waking up does not mean the reply is there; the loop goes round and tests `done` and the
    // clock again.
    sync::WaitForObjects({me.queue()}, false, wait);
    std::lock_guard<std::mutex> lock(sync::SyncLock());
    SwapWaitConfig(q, old);
  }
}

}  // namespace

LRESULT CallWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool ansi) {
  std::shared_ptr<Window> win;
  WNDPROC proc;
  bool unicode;
  {
    // The procedure is read under the lock but called after its release, because it may call back
    // into functions that take UserLock. `win` keeps the window object alive even if the procedure
    // destroys the window.
    std::lock_guard<std::mutex> lock(UserLock());
    win = LookupWindowLocked(hwnd);
    if (!win || !win->proc) return 0;
    proc = win->proc;
    unicode = win->unicode;
  }
  return CallBridged(proc, unicode, ansi, hwnd, message, wParam, lParam);
}

// Handles this thread's sent messages in order of arrival, one at a time, and tells whether there
// were any. The lock is dropped during each call, so messages arriving meanwhile are picked up by
// the same loop.
bool ProcessIncomingSends(UserThread& me) {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> s;
    {
      std::lock_guard<std::mutex> lock(sync::SyncLock());
      if (me.queue()->sent.empty()) break;
      s = std::move(me.queue()->sent.front());
      me.queue()->sent.pop_front();
    }
    any = true;
    // `receiving` is a stack, because a procedure that sends a message itself can end up back in
    // this function while it waits. Its last entry is the message being handled now, which
    // InSendMessage and ReplyMessage look at; `s` keeps that pointer valid.
    me.receiving.push_back(s.get());
    // A record carries either a function queued by RunOnThread or a window message.
    LRESULT r = s->call ? s->call()
                        : CallWindowProcedure(s->hwnd, s->message, s->wParam, s->lParam, s->ansi);
    me.receiving.pop_back();
    std::lock_guard<std::mutex> lock(sync::SyncLock());
    // ReplyMessage may have answered during the call; that answer stands and the procedure's
    // return value is dropped.
    if (!s->done) {
      s->result = r;
      s->done = true;
      // There is no sender for a notification, nor for a send whose wait has timed out.
      if (s->sender) s->sender->WakeWaiters();
    }
  }
  return any;
}

namespace {

// Queues `record` for `receiver`; false when the receiver's thread is gone.
bool Enqueue(const std::shared_ptr<MessageQueue>& receiver,
             const std::shared_ptr<SentMessage>& record) {
  // `dead` is tested under the lock that also covers the push, so no record is added to a queue
  // already seen as dead.
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  if (receiver->dead) return false;
  receiver->sent.push_back(record);
  receiver->Notice(QS_SENDMESSAGE);
  return true;
}

}  // namespace

bool SendWithTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool ansi,
                     UINT flags, UINT timeout, LRESULT* result) {
  std::shared_ptr<Window> win = LookupWindowOrFail(hwnd);
  if (!win) return false;
  UserThread& me = UserThread::Current();
  // A window of the calling thread, or one without a queue, is called directly: nothing is queued,
  // and neither flags nor timeout apply.
  if (!win->queue || win->tid == me.tid()) {
    LRESULT r = CallWindowProcedure(hwnd, message, wParam, lParam, ansi);
    if (result) *result = r;
    return true;
  }
  // Shared between both threads, because the receiver may still be working on it after this side
  // has given up.
  auto record = std::make_shared<SentMessage>();
  record->hwnd = hwnd;
  record->message = message;
  record->wParam = wParam;
  record->lParam = lParam;
  record->ansi = ansi;
  record->sender = me.queue();
  {
    std::lock_guard<std::mutex> lock(sync::SyncLock());
    // Tested before queueing, so a send refused here never reaches the receiver.
    if ((flags & SMTO_ABORTIFHUNG) && win->queue->IsHung(GetTickCount64())) {
      SetLastError(ERROR_TIMEOUT);
      return false;
    }
  }
  if (!Enqueue(win->queue, record)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  WaitEnd end = WaitForReply(me, record, win->queue, (flags & SMTO_BLOCK) != 0, timeout,
                             (flags & SMTO_NOTIMEOUTIFNOTHUNG) != 0);
  if (end == WaitEnd::TimedOut) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  // Without SMTO_ERRORONEXIT a receiver that went away is not a failure: the call returns true
  // with whatever result the record holds.
  if (end == WaitEnd::ReceiverGone && (flags & SMTO_ERRORONEXIT)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  if (result) *result = record->result;
  return true;
}

LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool ansi) {
  LRESULT r = 0;
  // Failure and a genuine result of 0 look the same to the caller; SendWithTimeout tells them
  // apart.
  if (!SendWithTimeout(hwnd, message, wParam, lParam, ansi, SMTO_NORMAL, INFINITE, &r)) return 0;
  return r;
}

// Runs a function on another thread by way of the sent-message queue, so it takes its turn among
// the messages sent there. After a timeout the function may still run later, so whatever it
// captures must outlive this call.
bool RunOnThread(const std::shared_ptr<MessageQueue>& queue, std::function<LRESULT()> call,
                 DWORD timeout, LRESULT* result) {
  UserThread& me = UserThread::Current();
  if (!queue) return false;
  // Queueing to the calling thread itself is needless; the function just runs here.
  if (queue->tid() == me.tid()) {
    LRESULT r = call();
    if (result) *result = r;
    return true;
  }
  auto record = std::make_shared<SentMessage>();
  record->call = std::move(call);
  record->sender = me.queue();
  if (!Enqueue(queue, record)) return false;
  // Incoming sends are handled during the wait. Unlike in SendWithTimeout, a dropped record always
  // counts as failure, since the function gave no result.
  if (WaitForReply(me, record, queue, false, timeout, false) != WaitEnd::Replied) return false;
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  if (result) *result = record->result;
  return true;
}

namespace {

// SendMessageTimeout of either text kind: 1 with the result, 0 on failure.
LRESULT SendTimeoutCall(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool ansi,
                        UINT flags, UINT timeout, PDWORD_PTR result) {
  LRESULT r = 0;
  if (!SendWithTimeout(hwnd, message, wParam, lParam, ansi, flags, timeout, &r)) return 0;
  // Written only on success; after a failure the caller's variable keeps its old value.
  if (result) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

}  // namespace

LRESULT RunOnWindowThread(HWND hwnd, std::function<LRESULT()> call) {
  auto win = LookupWindowOrFail(hwnd);
  if (!win) return 0;
  // A window without a queue has no thread to hand the function to, so it runs on the caller's.
  if (!win->queue) return call();
  LRESULT r = 0;
  if (!RunOnThread(win->queue, std::move(call), INFINITE, &r)) return 0;
  return r;
}

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendToWindow(hwnd, message, wParam, lParam, false);
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return SendToWindow(hwnd, message, wParam, lParam, true);
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, PDWORD_PTR result) {
  return SendTimeoutCall(hwnd, message, wParam, lParam, false, flags, timeout, result);
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeout, PDWORD_PTR result) {
  return SendTimeoutCall(hwnd, message, wParam, lParam, true, flags, timeout, result);
}

BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto win = LookupWindowOrFail(hwnd);
  if (!win) return FALSE;
  UserThread& me = UserThread::Current();
  // For a window of the same thread the message is handled before this returns; only another
  // thread's window gets it later.
  if (!win->queue || win->tid == me.tid()) {
    CallWindowProcedure(hwnd, message, wParam, lParam, false);
    return TRUE;
  }
  // `sender` stays unset, so nobody is woken when the message is done and InSendMessageEx reports
  // ISMEX_NOTIFY for it.
  auto record = std::make_shared<SentMessage>();
  record->hwnd = hwnd;
  record->message = message;
  record->wParam = wParam;
  record->lParam = lParam;
  std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
  if (win->queue->dead) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  win->queue->sent.push_back(record);
  win->queue->Notice(QS_SENDMESSAGE);
  return TRUE;
}

BOOL InSendMessage() {
  UserThread& me = UserThread::Current();
  // A function queued by RunOnThread also sits on the `receiving` stack but does not count as a
  // message.
  return !me.receiving.empty() && me.receiving.back()->call == nullptr;
}

DWORD InSendMessageEx(LPVOID) {
  UserThread& me = UserThread::Current();
  if (me.receiving.empty()) return ISMEX_NOSEND;
  SentMessage* s = me.receiving.back();
  std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
  // WaitForReply clears `sender` on a timeout, so a send that has been given up is reported as a
  // notification from then on.
  DWORD flags = s->sender ? ISMEX_SEND : ISMEX_NOTIFY;
  if (s->done) flags |= ISMEX_REPLIED;
  return flags;
}

// Lets the sender go on while the procedure is still running. ProcessIncomingSends later finds
// `done` set and ignores the value the procedure returns.
BOOL ReplyMessage(LRESULT result) {
  UserThread& me = UserThread::Current();
  if (me.receiving.empty()) return FALSE;
  SentMessage* s = me.receiving.back();
  std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
  // Only the first reply counts; the sender may already have read the result.
  if (s->done) return FALSE;
  s->result = result;
  s->done = true;
  if (s->sender) s->sender->WakeWaiters();
  return TRUE;
}

// Without the thunks Windows puts between procedures of different kinds,
// the procedure is called as it is: a subclass chains to the procedure it
// replaced with the same text kind it was given.
LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, message, wParam, lParam);
}

BOOL IsHungAppWindow(HWND hwnd) {
  auto win = LookupWindowOrFail(hwnd);
  // A window without a queue has no thread that could hang.
  if (!win || !win->queue) return FALSE;
  std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
  return win->queue->IsHung(GetTickCount64());
}

}  // extern "C"

// Posting: PostMessageA/W, PostThreadMessageA/W, PostQuitMessage.
#include "user/input_state.h"
#include "user/messaging.h"
#include "user/user_lock.h"
#include "user/window.h"

#include <w32/error.h>
#include <w32/sync.h>

namespace w32 {
namespace user {

namespace {

// Windows keeps at most this many posted messages per queue.
constexpr size_t kPostedLimit = 10000;

// Messages whose parameters point at memory the caller owns only for the
// duration of a send.
bool NeedsSend(UINT message) {
  // A post returns before the receiver reads the message, so a pointer in lParam could be stale by
  // then; Post and PostThread refuse these messages before any queue is touched.
  switch (message) {
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_CREATE:
    case WM_NCCREATE:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_GETMINMAXINFO:
    case WM_NCCALCSIZE:
      return true;
    default:
      return false;
  }
}

// Shared last step of Post and PostThread. The shared_ptr keeps the queue object alive even when
// its thread has ended, so `dead` has to be tested under SyncLock before anything is added.
bool PostTo(const std::shared_ptr<MessageQueue>& queue, HWND hwnd, UINT message, WPARAM wParam,
            LPARAM lParam) {
  MSG msg{hwnd, message, wParam, lParam, GetTickCount(), CursorPosition()};
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  if (queue->dead) {
    // A null hwnd means the message was aimed at a thread, so the error names the kind of target
    // the caller gave.
    SetLastError(hwnd ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_THREAD_ID);
    return false;
  }
  // With 10000 messages waiting, the next post is refused and the queue stays as it was.
  if (queue->posted.size() >= kPostedLimit) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return false;
  }
  queue->posted.push_back(msg);
  queue->Notice(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
  return true;
}

BOOL Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (NeedsSend(message)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  // Without a window the message goes to the calling thread's own queue and carries a null hwnd.
  if (!hwnd) return PostTo(UserThread::Current().queue(), nullptr, message, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    // Targets are gathered under UserLock and posted to after its release, so PostTo never takes
    // SyncLock inside UserLock here. Holding each queue by shared_ptr keeps it valid in between.
    std::vector<std::pair<HWND, std::shared_ptr<MessageQueue>>> targets;
    {
      std::lock_guard<std::mutex> lock(UserLock());
      for (HWND h : TopLevelOrderLocked())
        if (auto w = LookupWindowLocked(h))
          if (w->queue && !w->messageOnly) targets.emplace_back(h, w->queue);
    }
    // Single results are dropped: a broadcast answers TRUE even when one queue is full or dead.
    for (auto& t : targets) PostTo(t.second, t.first, message, wParam, lParam);
    return TRUE;
  }
  auto win = LookupWindowOrFail(hwnd);
  if (!win) return FALSE;
  if (!win->queue) return TRUE;  // the desktop takes and drops posts
  return PostTo(win->queue, hwnd, message, wParam, lParam);
}

BOOL PostThread(DWORD tid, UINT message, WPARAM wParam, LPARAM lParam) {
  if (NeedsSend(message)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return FALSE;
  }
  std::shared_ptr<MessageQueue> queue =
      tid == GetCurrentThreadId() ? UserThread::Current().queue() : QueueOfThread(tid);
  if (!queue) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return PostTo(queue, nullptr, message, wParam, lParam);
}

}  // namespace

// Hardware-style input goes to `input`, apart from `posted`, and has no size limit here. It
// returns false only for a dead queue, without setting an error.
bool PostInput(const std::shared_ptr<MessageQueue>& queue, const MSG& msg) {
  std::lock_guard<std::mutex> lock(sync::SyncLock());
  if (queue->dead) return false;
  // Only a move directly behind another move for the same window is merged. Move, move, press,
  // move leaves three entries: the second move, the press and the last move, so a press keeps its
  // place among the moves.
  if (msg.message == WM_MOUSEMOVE && !queue->input.empty() &&
      queue->input.back().message == WM_MOUSEMOVE && queue->input.back().hwnd == msg.hwnd) {
    queue->input.back() = msg;
    queue->Notice(QS_MOUSEMOVE);
    return true;
  }
  queue->input.push_back(msg);
  // Whatever is neither a key nor a move is announced as a mouse button.
  DWORD bits = QS_MOUSEBUTTON;
  if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST)
    bits = QS_KEY;
  else if (msg.message == WM_MOUSEMOVE)
    bits = QS_MOUSEMOVE;
  queue->Notice(bits);
  return true;
}

}  // namespace user
}  // namespace w32

using namespace w32::user;

extern "C" {

BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Post(hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return Post(hwnd, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostThread(threadId, message, wParam, lParam);
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostThread(threadId, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  auto queue = UserThread::Current().queue();
  std::lock_guard<std::mutex> lock(w32::sync::SyncLock());
  // Quit is a flag on the queue, not an entry in `posted`, so kPostedLimit cannot refuse it; a
  // second call just replaces the exit code.
  queue->quit = true;
  queue->quitCode = exitCode;
  queue->Notice(QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
}

}  // extern "C"

// The message core shared by the user functions: calling window
// procedures, sending across threads, running calls on another thread and
// handling the messages other threads sent to this one.
#pragma once

#include "user/message_queue.h"
#include "user/user_thread.h"

#include <w32/user.h>

#include <functional>
#include <memory>

namespace w32 {
namespace user {

// Calls the window's procedure on this thread; text parameters are
// converted when the caller's kind (A or W) differs from the procedure's.
// 0 for a window that no longer exists.
LRESULT CallWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool ansi);

// Same thread: calls the procedure. Other thread: queues the message there
// and waits for its result, handling messages sent to this thread meanwhile.
LRESULT SendToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool ansi);

// Sends with SendMessageTimeout's flags. False with the last error set
// when the window is invalid, the receiver is hung (SMTO_ABORTIFHUNG) or
// the time ran out (ERROR_TIMEOUT).
bool SendWithTimeout(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool ansi,
                     UINT flags, UINT timeout, LRESULT* result);

// Runs `call` on the thread that owns `queue` (directly when that is this
// thread) and waits up to `timeout` ms. False when the thread has ended or
// the time ran out.
bool RunOnThread(const std::shared_ptr<MessageQueue>& queue, std::function<LRESULT()> call,
                 DWORD timeout, LRESULT* result);

// Runs `call` on the thread that owns `hwnd`; 0 without such a window.
LRESULT RunOnWindowThread(HWND hwnd, std::function<LRESULT()> call);

// Handles every message other threads have sent to this thread so far.
// Returns whether any was handled.
bool ProcessIncomingSends(UserThread& me);

// Puts an input message into a queue (mouse moves merge with a waiting
// move to the same window). False when the queue is gone.
bool PostInput(const std::shared_ptr<MessageQueue>& queue, const MSG& msg);

}  // namespace user
}  // namespace w32

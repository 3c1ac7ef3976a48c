// Notifications to a window through the window system: posted messages
// queue on the window's thread, sent ones wait until its thread has handled
// them. The window is asked for at every message, so a receiver set later
// gets the messages from then on.
#pragma once

#include "api/face/notifier.h"

namespace mvcam {

class WindowNotifier : public Notifier {
 public:
  using ReceiverFn = HWND (*)();
  explicit WindowNotifier(ReceiverFn receiver) : receiver_(receiver) {}
  void Post(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool HasReceiver() const override;

 private:
  ReceiverFn receiver_;
};

// Dispatches the window messages waiting for the calling thread (a stop
// that waits for a worker calls it, since the worker may be sending to one
// of this thread's windows). Returns after a short while even when
// messages keep coming; callers call it again while they wait.
void DispatchPendingMessages();

}  // namespace mvcam

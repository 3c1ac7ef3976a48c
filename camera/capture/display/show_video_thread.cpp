/*
 * Runs a preview display whose window lives on its own thread while the caller's thread creates
 * and destroys it. Creation hands a start record to the window thread, starts the workers and
 * handles messages until that thread signals or ends. Destruction stops the workers while the
 * window can still answer their sends, then asks the window thread to quit and waits a bounded
 * time.
 */
#include "capture/display/show_video_thread.h"

#include "capture/display/display_messages.h"
#include "capture/display/display_send.h"
#include "capture/display/own_window.h"

#include <w32/sync.h>
#include <w32/user.h>

#include <memory>

CShowVideoThread::CShowVideoThread() = default;

CShowVideoThread::~CShowVideoThread() {
  StopWorkers();
  if (windowThread_) {
    if (HWND window = GetHWnd())
      PostMessageW(window, WM_CLOSE, 0, 0);  // destroyed on its own thread, which then quits
    else
      PostThreadMessageW(windowThreadId_, WM_QUIT, 0, 0);
    mvcam::WaitForThreadHandlingSends(windowThread_.get(), kThreadWaitMs);
  }
}

bool CShowVideoThread::Create(HWND parent, int left, int top, int right, int bottom) {
  if (windowThread_) return false;
  parent_ = parent;
  rect_ = RECT{left, top, right, bottom};
  mvcam::UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!ready) return false;
  auto start = std::make_unique<mvcam::OwnWindowStart>();
  start->core = core_;
  start->parent = parent;
  start->rect = rect_;
  start->ready = ready.get();
  HANDLE thread = CreateThread(nullptr, 0, mvcam::OwnWindowThreadMain, start.get(), 0, &windowThreadId_);
  if (!thread) return false;
  start.release();  // the window thread's now
  windowThread_.reset(thread);
  StartWorkers();
  // The window of a parent on this thread may send to it while it is made.
  HANDLE waits[2] = {ready.get(), windowThread_.get()};
  // The thread handle is waited on too, so a thread that ends without signalling does not hold the
  // caller here.
  mvcam::PumpUntilSignalled(2, waits);
  return true;
}

bool CShowVideoThread::HasCanvas() const { return core_->hasOwnCanvas.load(); }

bool CShowVideoThread::SetAngle(int degrees) {
  // Negative quarter turns pass, since -90 % 90 is 0; 45 is refused.
  if (degrees % 90 != 0 || !HasCanvas()) return false;
  return ApplyAngle(degrees);
}

void CShowVideoThread::Zoom(bool in) {
  Send(mvcam::kDisplaySetView, mvcam::kDisplayViewZoom, in ? 0 : 1, 0);
}

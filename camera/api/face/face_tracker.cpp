/*
 * Keeps one worker thread that about ten times a second looks for the largest face in the
 * displayed frame and moves the crop box onto it. With capture on, it also writes the frame to a
 * new file, hands the path to the receiver and ends its own loop. The threads meet in three
 * atomics: stop_ asks the loop to end, running_ says whether it still runs, and capture_ can
 * change while it does.
 */
#include "api/face/face_tracker.h"

#include "api/frame/error_codes.h"
#include "api/frame/notification_messages.h"
#include "api/tempfiles/temp_pictures.h"

#include <w32/com.h>

#include <chrono>

namespace mvcam {
namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

std::wstring FaceCapturePath() { return NewTempPicturePath(L"FaceTmp"); }

void FaceTracker::Step(FaceTrackingRun& run) {
  cv::Mat frame = run.view->DisplayFrame();
  if (frame.empty()) return;
  FaceRecord face{};
  if (run.engine->DetectLargestFace(frame, &face) != err::kOk) {
    run.view->EnableCropBox(false);
    return;
  }
  if (face.width == 0 || face.height == 0) return;
  run.view->SetCropRect(face.x, face.y, face.x + face.width, face.y + face.height, 1);
  if (!capture_ || !run.writer) return;
  std::wstring path = FaceCapturePath();
  // A failed write leaves stop_ unset, so the next round tries again under a new path.
  if (!run.writer(frame, run.settings, path)) return;
  // The receiver frees the text.
  BSTR text = SysAllocString(path.c_str());
  if (run.notifier && run.notifier->HasReceiver())
    run.notifier->Send(kMsgFaceCaptured, reinterpret_cast<WPARAM>(text), 0);
  else
    SysFreeString(text);  // nobody to take it
  stop_ = true;
}

void FaceTracker::Run(FaceTrackingRun run) {
  while (!stop_) {
    Step(run);
    // Ten short sleeps instead of one of 100 ms let a stop be noticed within about 10 ms.
    for (int waited = 0; waited < 100 && !stop_; waited += 10) SleepMs(10);
  }
  running_ = false;
}

void FaceTracker::Start(FaceTrackingRun run, bool capture) {
  capture_ = capture;
  if (running_) return;
  // Assigning to a std::thread that is still joinable would terminate the process.
  if (thread_.joinable()) thread_.join();  // ended after its capture
  stop_ = false;
  running_ = true;
  slot_ = run.slot;
  thread_ = std::thread([this, run = std::move(run)]() mutable { Run(std::move(run)); });
}

void FaceTracker::Stop(const std::function<void()>& pump) {
  stop_ = true;
  // Joining at once would deadlock if the worker sits in a Send that this thread must answer, so
  // messages are pumped until running_ drops.
  while (running_) {
    if (pump) pump();
    SleepMs(1);
  }
  if (thread_.joinable()) thread_.join();
  slot_ = -1;
}

int StartFaceTracking(FaceTracker& tracker, std::unique_ptr<FaceEngineLib>& engine, const std::wstring& folder,
                      FaceTrackingRun run, bool capture) {
  if (!run.view) return err::kNotStarted;
  if (tracker.Running()) {
    tracker.Start(std::move(run), capture);
    return err::kOk;
  }
  int code = BindFaceEngine(engine, folder);
  if (code != err::kOk) return code;
  run.engine = engine.get();
  tracker.Start(std::move(run), capture);
  return err::kOk;
}

}  // namespace mvcam

// The face-tracking thread of a started slot (cut-page types 3 and 4): keeps
// the slot's crop box on the largest face in view and, when asked, captures
// that face to a file once, tells the receiver window and ends.
#pragma once

#include "api/face/face_engine_lib.h"
#include "api/face/notifier.h"
#include "api/face/slot_view.h"
#include "api/settings/device_settings.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace mvcam {

// The capture pipeline's cut-page, resize and file steps on `frame` with
// `settings`, writing `path`; true when the file was written.
using FaceCaptureWriter =
    std::function<bool(const cv::Mat& frame, const DeviceSettings& settings, const std::wstring& path)>;

struct FaceTrackingRun {
  std::shared_ptr<SlotView> view;
  int slot = -1;
  DeviceSettings settings{};        // the slot's, as they were at the start
  const FaceEngineLib* engine = nullptr;
  Notifier* notifier = nullptr;  // null: nobody is told of a capture
  FaceCaptureWriter writer;
};

class FaceTracker {
 public:
  FaceTracker() = default;
  // The owner stops the tracker first (Stop with its message pump): a
  // thread inside its blocking send needs the receiver's thread to run.
  ~FaceTracker() { Stop({}); }
  FaceTracker(const FaceTracker&) = delete;
  FaceTracker& operator=(const FaceTracker&) = delete;

  // Starts the thread; when it runs already only the capture flag changes.
  void Start(FaceTrackingRun run, bool capture);
  bool Running() const { return running_; }
  int slot() const { return slot_; }
  // Sets the stop flag and waits for the thread, calling `pump` (the
  // calling thread's message dispatching) while it waits.
  void Stop(const std::function<void()>& pump);

 private:
  void Run(FaceTrackingRun run);
  void Step(FaceTrackingRun& run);

  std::thread thread_;
  std::atomic<bool> stop_{true};
  std::atomic<bool> running_{false};
  std::atomic<bool> capture_{false};
  int slot_ = -1;
};

// Start as the session does it: binds the face engine when needed (a
// failed binding leaves no record), then starts or updates the thread.
// 0, or the binding's code; -2 without a started slot (`run.view` null).
int StartFaceTracking(FaceTracker& tracker, std::unique_ptr<FaceEngineLib>& engine, const std::wstring& folder,
                      FaceTrackingRun run, bool capture);

// "<TEMP>\MVTemp\FaceTmp<local time %Y%m%d%H%M%S>_<process>_<n>.jpg": the
// time as the picture's name says, the rest so that two captures in the
// same second, on any thread or in any process, never share a file.
std::wstring FaceCapturePath();

}  // namespace mvcam

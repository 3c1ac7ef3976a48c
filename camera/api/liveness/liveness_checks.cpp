/*
 * Runs the face-turn and blink checks on one worker thread each. StartLivenessCheck validates the
 * request, binds the libraries and hands a LivenessRun to Start; the thread then loops over
 * display frames, detects the face, feeds its check and posts one result. Control passes through
 * two atomic flags: the owner sets stop, the thread clears running as its last step, and Stop
 * waits for that before it joins.
 */
#include "api/liveness/liveness_checks.h"

#include "api/frame/error_codes.h"
#include "api/frame/notification_messages.h"
#include "api/liveness/blink_check.h"
#include "api/liveness/face_turn_check.h"

#include <chrono>

namespace mvcam {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void ShowFace(SlotView& view, const FaceRecord& face) {
  view.SetCropRect(face.x, face.y, face.x + face.width, face.y + face.height, 1);
}

}  // namespace

void LivenessChecks::RunFaceTurn(Worker* worker, LivenessRun run) {
  const Clock::time_point start = Clock::now();
  Clock::time_point previous = start;
  FaceTurnCheck check;
  // The time is tested only between frames, so a run can pass its time-out by one frame's work,
  // and a time-out of 0 may still let a frame through.
  while (!worker->stop && MillisecondsSince(start) <= run.timeoutMs) {
    cv::Mat frame = run.view->DisplayFrame();
    FaceRecord face{};
    std::vector<cv::Point> points;
    bool usable = run.engine->DetectFaceLandmarks(frame, &face, &points) == err::kOk && FaceTurnCheck::Usable(face);
    if (usable)
      ShowFace(*run.view, face);
    else
      run.view->EnableCropBox(false);
    if (!check.Feed(usable ? &face : nullptr, usable ? &points : nullptr)) continue;
    if (check.Done()) break;
    // One recorded frame per 200 ms at most.
    while (!worker->stop && std::chrono::duration<double, std::milli>(Clock::now() - previous).count() < 200)
      SleepMs(1);
    // Timed from the end of the last wait, so the detection's own time counts towards the 200 ms.
    previous = Clock::now();
  }
  // Posted after a stop or time-out too, and before running is cleared, so whoever sees the check
  // ended can count on the post having been made.
  if (run.notifier) run.notifier->Post(kMsgFaceTurnResult, 0, check.Result());
  worker->running = false;
}

void LivenessChecks::RunBlinks(Worker* worker, LivenessRun run) {
  const Clock::time_point start = Clock::now();
  BlinkCheck check;
  while (!worker->stop && MillisecondsSince(start) <= run.timeoutMs && !check.Done()) {
    cv::Mat frame = run.view->DisplayFrame();
    if (frame.empty()) {
      run.view->EnableCropBox(false);
      SleepMs(1);  // nothing to look at yet
      continue;
    }
    FaceRecord face{};
    std::vector<cv::Point> points;
    if (run.engine->DetectFaceLandmarks(frame, &face, &points) != err::kOk || !BlinkCheck::Usable(face)) {
      run.view->EnableCropBox(false);
      continue;
    }
    ShowFace(*run.view, face);
    auto query = BlinkCheck::EyeBox(frame.size(), face, points);
    if (!query) continue;
    // The library gets a packed copy of the face region, not a view into
    // the frame with the frame's row length.
    cv::Mat region = PackedBgr(frame)(query->face).clone();
    const cv::Rect& eye = query->eye;
    // Without a library the score is 0, which is not below kClosedBelow, so the eye reads as open
    // and no blink is counted.
    float score = run.living ? run.living->EyeScore(region, eye.x, eye.y, eye.x + eye.width, eye.y + eye.height) : 0;
    check.Score(score);
  }
  if (run.notifier) run.notifier->Post(kMsgBlinkResult, 0, check.blinks());
  worker->running = false;
}

void LivenessChecks::Start(int strategy, LivenessRun run) {
  Worker& w = workers_[strategy];
  if (w.running) return;
  // Assigning to a std::thread that is still joinable would end the program, so the finished
  // thread is joined first.
  if (w.thread.joinable()) w.thread.join();  // a check that ended by itself
  // Set before the thread exists: stop starts out true and would end the loop at once, and running
  // must already hold when Start returns.
  w.stop = false;
  w.running = true;
  w.slot = run.slot;
  // A closure, not a function pointer: its type keeps the thread's
  // internals out of the library's exports.
  auto body = strategy == kFaceTurn ? &RunFaceTurn : &RunBlinks;
  w.thread = std::thread([body, worker = &w, run = std::move(run)]() mutable { body(worker, std::move(run)); });
}

bool LivenessChecks::Running(int strategy) const { return workers_[strategy].running; }

// Waits on running rather than joining straight away, since a plain join could not call pump and
// the thread might wait forever for its display. A strategy that was never started passes through
// at once. It must not be called from the check's own thread, which would wait for itself.
void LivenessChecks::Stop(int strategy, const std::function<void()>& pump) {
  Worker& w = workers_[strategy];
  w.stop = true;
  while (w.running) {
    if (pump) pump();
    SleepMs(1);
  }
  if (w.thread.joinable()) w.thread.join();
  w.running = false;
  w.slot = -1;
}

void LivenessChecks::StopAll(const std::function<void()>& pump) {
  // Both flags first, so neither check outlives the other's wait.
  for (Worker& w : workers_) w.stop = true;
  Stop(kFaceTurn, pump);
  Stop(kBlinks, pump);
}

// A check that ended by itself keeps its slot until Stop resets it to -1, so its finished thread
// is joined here as well.
void LivenessChecks::StopForSlot(int slot, const std::function<void()>& pump) {
  for (Worker& w : workers_)
    if (w.slot == slot) w.stop = true;
  for (int s : {kFaceTurn, kBlinks})
    if (workers_[s].slot == slot) Stop(s, pump);
}

int StartLivenessCheck(LivenessBridges bridges, int device, std::shared_ptr<SlotView> view, int strategy,
                       int timeoutMs) {
  if (device < 0 || device > 2) return err::kBadDevice;
  if (timeoutMs < 0) return err::kLivenessBadTimeout;
  if (strategy != LivenessChecks::kFaceTurn && strategy != LivenessChecks::kBlinks) return err::kBadLivenessStrategy;
  const int failed = strategy == LivenessChecks::kFaceTurn ? err::kFaceTurnNotStarted : err::kBlinkNotStarted;
  if (bridges.checks.Running(strategy)) return err::kOk;
  // The liveness library is bound for either strategy, and the first failure ends the chain.
  bool started = view && BindLivingReg(bridges.living, bridges.folder) == err::kOk &&
                 BindFaceEngine(bridges.engine, bridges.folder) == err::kOk;
  if (!started) {
    bridges.checks.Stop(LivenessChecks::kFaceTurn);
    return failed;
  }
  LivenessRun run;
  run.view = std::move(view);
  run.slot = device;
  run.timeoutMs = timeoutMs;
  run.engine = bridges.engine.get();
  run.living = bridges.living.get();
  run.notifier = bridges.notifier;
  bridges.checks.Start(strategy, std::move(run));
  return err::kOk;
}

}  // namespace mvcam

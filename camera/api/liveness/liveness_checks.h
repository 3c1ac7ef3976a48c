// The two liveness checks of the session, each on a thread of its own:
// strategy 0 watches the face turn and posts 50002, strategy 1 counts
// blinks and posts 50005. A check ends by itself (result, frame limit,
// time-out) or when it is stopped; stopping waits for its thread.
#pragma once

#include "api/face/face_engine_lib.h"
#include "api/face/notifier.h"
#include "api/face/slot_view.h"
#include "api/liveness/living_reg_lib.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace mvcam {

// What a check works with. The libraries and the notifier belong to the
// session and outlive the check (the session stops the checks first).
struct LivenessRun {
  std::shared_ptr<SlotView> view;
  int slot = -1;
  int timeoutMs = 10000;
  const FaceEngineLib* engine = nullptr;
  const LivingRegLib* living = nullptr;  // null or without system: blink scores are 0
  Notifier* notifier = nullptr;  // null: the result goes nowhere
};

class LivenessChecks {
 public:
  static constexpr int kFaceTurn = 0;
  static constexpr int kBlinks = 1;

  LivenessChecks() = default;
  ~LivenessChecks() { StopAll(); }
  LivenessChecks(const LivenessChecks&) = delete;
  LivenessChecks& operator=(const LivenessChecks&) = delete;

  // Starts the strategy's thread unless it runs (then nothing changes).
  void Start(int strategy, LivenessRun run);
  bool Running(int strategy) const;
  // Sets the strategy's stop flag and waits for its thread. A check asks
  // the slot's display for frames and crop boxes; when that display lives
  // on the stopping thread, `pump` handles those requests while it waits.
  void Stop(int strategy, const std::function<void()>& pump = {});
  void StopAll(const std::function<void()>& pump = {});
  // Stops the checks that watch `slot` (its holder is going).
  void StopForSlot(int slot, const std::function<void()>& pump = {});

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> stop{true};
    std::atomic<bool> running{false};
    int slot = -1;
  };
  static void RunFaceTurn(Worker* worker, LivenessRun run);
  static void RunBlinks(Worker* worker, LivenessRun run);

  Worker workers_[2];
};

// The session's libraries and checks as M_StartLivingRecognize uses them.
struct LivenessBridges {
  std::unique_ptr<LivingRegLib>& living;
  std::unique_ptr<FaceEngineLib>& engine;
  LivenessChecks& checks;
  const std::wstring& folder;
  Notifier* notifier;
};

// M_StartLivingRecognize: -1 device not 0 to 2; 2200 negative time-out;
// 2203 strategy not 0 or 1; 2201 / 2202 the check did not start (no
// started slot, a library would not bind); 0 started or already running.
// `view` is the slot's, null when the slot has no holder.
int StartLivenessCheck(LivenessBridges bridges, int device, std::shared_ptr<SlotView> view, int strategy,
                       int timeoutMs);

}  // namespace mvcam

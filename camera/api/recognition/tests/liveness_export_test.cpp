// Liveness checks through the built library on a started slot filming a
// face: their time-outs, the result messages 50002 and 50005 posted to the
// receiver window, and stopping or releasing the slot while a check runs.
#include "face_camera_library.h"

#include "../../outside/tests/standin_script.h"

namespace {

using mvcam_test::FaceCameraLibrary;
using mvcam_test::ReceiverWindow;
using mvcam_test::StandInScript;
using namespace std::chrono_literals;

constexpr UINT kFaceTurnResult = 50002;
constexpr UINT kBlinkResult = 50005;
constexpr int kFaceTurn = 0;
constexpr int kBlinks = 1;

class LivenessExports : public FaceCameraLibrary {
 protected:
  // The slot runs inside the caller's window, so the checks' frame copies
  // and crop-box changes are handled on the test's thread.
  void StartInWindow() {
    ASSERT_EQ(start_(0, caller_), 1) << LastCode();
    ASSERT_EQ(setReceiver_(receiver_.hwnd()), 1);
  }
  // The result messages, in the order they came.
  std::vector<std::pair<UINT, LPARAM>> Results() const {
    std::vector<std::pair<UINT, LPARAM>> results;
    for (auto& g : receiver_.got()) results.emplace_back(g.message, g.lParam);
    return results;
  }

  ReceiverWindow receiver_;
};

TEST_F(LivenessExports, TimeOutZeroAnswersAtOnce) {
  MVCAM_FILM_FACE(320, 240);
  StartInWindow();
  ASSERT_EQ(startLiving_(0, kFaceTurn, 0), 1) << LastCode();
  ASSERT_TRUE(receiver_.PumpUntil(1, 5s));
  ASSERT_EQ(startLiving_(0, kBlinks, 0), 1) << LastCode();
  ASSERT_TRUE(receiver_.PumpUntil(2, 5s));
  using R = std::vector<std::pair<UINT, LPARAM>>;
  EXPECT_EQ(Results(), (R{{kFaceTurnResult, 0}, {kBlinkResult, 0}}));
  for (auto& g : receiver_.got()) EXPECT_EQ(g.wParam, 0u);
}

TEST_F(LivenessExports, AStillFaceTimesOutNotProvenAlive) {
  MVCAM_FILM_FACE(640, 480);
  StartInWindow();
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(startLiving_(0, kFaceTurn, 800), 1) << LastCode();
  // A second start while it runs keeps the first run.
  ASSERT_EQ(startLiving_(0, kFaceTurn, 0), 1);
  ASSERT_TRUE(receiver_.PumpUntil(1, 10s));
  EXPECT_GE(std::chrono::steady_clock::now() - started, 750ms);
  using R = std::vector<std::pair<UINT, LPARAM>>;
  EXPECT_EQ(Results(), (R{{kFaceTurnResult, 0}}));
  // The check kept the crop box on the face it watched.
  RECT box{};
  ASSERT_TRUE(CropBox(&box));
  EXPECT_GE((box.right - box.left) * (box.bottom - box.top), 32400);
}

TEST_F(LivenessExports, BlinksAreCountedToFour) {
  MVCAM_FILM_FACE(640, 480);
  // The eye scores of the liveness library: open, closed, closed, open, ...
  StandInScript living("LIVINGREG_SCRIPT", "scores = 1.5, -2.5, -2.5, 1.5, -2.5, 1.5, -2.5, 1.5, -2.5, 1.5");
  StartInWindow();
  ASSERT_EQ(startLiving_(0, kBlinks, 20000), 1) << LastCode();
  ASSERT_TRUE(receiver_.PumpUntil(1, 20s));
  using R = std::vector<std::pair<UINT, LPARAM>>;
  EXPECT_EQ(Results(), (R{{kBlinkResult, 4}}));
}

TEST_F(LivenessExports, StartCodesOfAStartedSlot) {
  MVCAM_FILM_FACE(320, 240);
  StartInWindow();
  const struct {
    int device, strategy, timeout, code;
  } cases[] = {
      {3, kFaceTurn, 100, -1},
      {0, 2, 100, 2203},
      {0, 2, -1, 2200},
      {1, kBlinks, 100, 2202},  // slot 1 has no camera, so no holder
  };
  for (auto& c : cases) {
    EXPECT_EQ(startLiving_(c.device, c.strategy, c.timeout), 0);
    EXPECT_EQ(LastCode(), c.code) << c.device << " " << c.strategy << " " << c.timeout;
  }
  PumpFor(100);
  EXPECT_TRUE(receiver_.got().empty());
}

// The checks ask the display on the test's thread for every frame; the stop
// waits for them while it handles those requests, and each stopped check
// still reports.
TEST_F(LivenessExports, StoppingTheSlotDuringTheChecks) {
  MVCAM_FILM_FACE(640, 480);
  StartInWindow();
  ASSERT_EQ(startLiving_(0, kFaceTurn, 60000), 1) << LastCode();
  ASSERT_EQ(startLiving_(0, kBlinks, 60000), 1) << LastCode();
  RECT box{};
  ASSERT_TRUE(Eventually([&] { return CropBox(&box); })) << "the checks watch the face";
  PumpFor(100);
  ASSERT_EQ(stop_(0), 1);
  ASSERT_TRUE(receiver_.PumpUntil(2, 5s));
  std::vector<UINT> messages;
  for (auto& r : Results()) messages.push_back(r.first);
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages, (std::vector<UINT>{kFaceTurnResult, kBlinkResult}));

  // The slot starts again and a new check runs on it.
  StartInWindow();
  ASSERT_EQ(startLiving_(0, kBlinks, 0), 1) << LastCode();
  ASSERT_TRUE(receiver_.PumpUntil(3, 5s));
}

TEST_F(LivenessExports, ReleasingTheSessionDuringACheck) {
  MVCAM_FILM_FACE(640, 480);
  StartInWindow();
  ASSERT_EQ(startLiving_(0, kBlinks, 60000), 1) << LastCode();
  ASSERT_EQ(startLiving_(0, kFaceTurn, 60000), 1) << LastCode();
  RECT box{};
  ASSERT_TRUE(Eventually([&] { return CropBox(&box); }));
  ASSERT_EQ(release_(), 1);
  ASSERT_TRUE(receiver_.PumpUntil(2, 5s));
}

}  // namespace

// The liveness checks on their threads: start codes, time-outs, the result
// messages, and stopping a check while it runs.
#include "api/frame/error_codes.h"
#include "api/frame/notification_messages.h"
#include "api/liveness/liveness_checks.h"
#include "api/outside/tests/standin_script.h"
#include "../../face/tests/face_pictures.h"
#include "../../face/tests/receiver_window.h"
#include "../../face/tests/test_views.h"
#include "api/face/window_notifier.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using mvcam::LivenessChecks;
using mvcam_test::StandInFolder;
using mvcam_test::StandInScript;
using mvcam_test::MessageQueue;
using mvcam_test::PictureView;
namespace err = mvcam::err;

// What a session holds for the checks. The bridges refer to its members, so it must outlive every
// run started through them. The destructor's body stops the threads while all members still exist,
// because a run uses the libraries and the queue through plain pointers.
struct Session {
  std::unique_ptr<mvcam::LivingRegLib> living;
  std::unique_ptr<mvcam::FaceEngineLib> engine;
  MessageQueue queue;
  std::wstring folder = StandInFolder();
  LivenessChecks checks;  // last: stopped before the libraries go
  ~Session() { checks.StopAll(); }
  mvcam::LivenessBridges bridges() { return {living, engine, checks, folder, &queue}; }
};

TEST(LivenessChecks, StartCodes) {
  StandInScript engineScript("FACEENGINE_SCRIPT"), livingScript("LIVINGREG_SCRIPT");
  Session s;
  auto view = std::make_shared<PictureView>(mvcam_test::FacelessPicture(320, 240));
  EXPECT_EQ(mvcam::StartLivenessCheck(s.bridges(), 3, view, 0, 100), err::kBadDevice);
  EXPECT_EQ(mvcam::StartLivenessCheck(s.bridges(), -1, view, 0, -5), err::kBadDevice);
  EXPECT_EQ(mvcam::StartLivenessCheck(s.bridges(), 0, view, 7, -1), err::kLivenessBadTimeout)
      << "the time-out is checked before the strategy";
  EXPECT_EQ(mvcam::StartLivenessCheck(s.bridges(), 0, view, 2, 100), err::kBadLivenessStrategy);
  EXPECT_EQ(mvcam::StartLivenessCheck(s.bridges(), 1, nullptr, 0, 100), err::kFaceTurnNotStarted)
      << "a slot without a holder";
  // Without a view the chain stops before either binding, so only the strategy decides the code.
  EXPECT_EQ(mvcam::StartLivenessCheck(s.bridges(), 1, nullptr, 1, 100), err::kBlinkNotStarted);
  EXPECT_TRUE(s.queue.messages().empty());

  livingScript.Write("init = 0");
  // The liveness library is bound first, so its failure is reported before the engine is tried.
  EXPECT_EQ(mvcam::StartLivenessCheck(s.bridges(), 0, view, 1, 100), err::kBlinkNotStarted);
  EXPECT_EQ(s.living, nullptr) << "the failed binding is not kept";
  livingScript.Write("");
  engineScript.Write("init = 0");
  EXPECT_EQ(mvcam::StartLivenessCheck(s.bridges(), 0, view, 0, 100), err::kFaceTurnNotStarted);
  // The liveness library was bound before the engine failed, and a later failure does not undo
  // that.
  EXPECT_NE(s.living, nullptr);
  EXPECT_EQ(s.engine, nullptr);
}

TEST(LivenessChecks, TimeOutZeroEndsEitherCheckAtOnce) {
  StandInScript engineScript("FACEENGINE_SCRIPT"), livingScript("LIVINGREG_SCRIPT");
  Session s;
  auto view = std::make_shared<PictureView>(mvcam_test::FacelessPicture(320, 240));
  ASSERT_EQ(mvcam::StartLivenessCheck(s.bridges(), 0, view, 0, 0), err::kOk);
  ASSERT_EQ(mvcam::StartLivenessCheck(s.bridges(), 0, view, 1, 0), err::kOk);
  ASSERT_TRUE(s.queue.WaitFor(2, 5s));
  auto m = s.queue.messages();
  // The two threads may finish in either order, so the messages are sorted before they are
  // compared.
  std::sort(m.begin(), m.end(), [](auto& a, auto& b) { return a.message < b.message; });
  EXPECT_EQ(m[0].message, mvcam::kMsgFaceTurnResult);
  EXPECT_EQ(m[0].wParam, 0u);
  EXPECT_EQ(m[0].lParam, 0);
  EXPECT_EQ(m[1].message, mvcam::kMsgBlinkResult);
  EXPECT_EQ(m[1].lParam, 0);
  EXPECT_LE(view->frames(), 2) << "at most one frame each";
}

TEST(LivenessChecks, AFaceTurnCheckWithoutAFaceTimesOutNotProven) {
  StandInScript engineScript("FACEENGINE_SCRIPT"), livingScript("LIVINGREG_SCRIPT");
  Session s;
  auto view = std::make_shared<PictureView>(mvcam_test::FacelessPicture(320, 240));
  auto started = std::chrono::steady_clock::now();
  // Frames come at about 0, 200 and 400 ms and perhaps one at 600, which keeps the count within
  // the limit of five below.
  ASSERT_EQ(mvcam::StartLivenessCheck(s.bridges(), 2, view, 0, 600), err::kOk);
  EXPECT_EQ(mvcam::StartLivenessCheck(s.bridges(), 2, view, 0, 0), err::kOk) << "running: kept as it is";
  ASSERT_TRUE(s.queue.WaitFor(1, 5s));
  auto took = std::chrono::steady_clock::now() - started;
  // Had the second call's 0 been taken over, the message would have come almost at once; 550
  // leaves some slack under the 600 ms.
  EXPECT_GE(took, 550ms) << "the first run's time-out, not the second's";
  auto m = s.queue.messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, mvcam::kMsgFaceTurnResult);
  EXPECT_EQ(m[0].lParam, 0);
  EXPECT_FALSE(view->cropOn()) << "no face: the crop box is off";
  // Paced: one recorded frame per 200 ms.
  EXPECT_LE(view->frames(), 5);
}

TEST(LivenessChecks, BlinksOfARealFaceAreCountedToFour) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript engineScript("FACEENGINE_SCRIPT");
  // Closings at the scores 2, 5, 7 and 9 are counted; the third only holds the eye closed. The
  // tenth should not be asked for.
  StandInScript livingScript("LIVINGREG_SCRIPT", "scores = 1.5, -2.5, -2.5, 1.5, -2.5, 1.5, -2.5, 1.5, -2.5, 1.5");
  Session s;
  cv::Mat frame = mvcam_test::OnCanvas(mvcam_test::FaceCloseUp(6), 1000, 900, 150, 100);
  auto view = std::make_shared<PictureView>(frame);
  ASSERT_EQ(mvcam::StartLivenessCheck(s.bridges(), 0, view, 1, 20000), err::kOk);
  ASSERT_TRUE(s.queue.WaitFor(1, 20s));
  auto m = s.queue.messages();
  EXPECT_EQ(m[0].message, mvcam::kMsgBlinkResult);
  EXPECT_EQ(m[0].lParam, 4);
  cv::Rect crop = view->crop();
  EXPECT_TRUE(view->cropOn());
  EXPECT_GE(crop.width, 180);
  // The intersection equals the box only when the box lies wholly inside the rectangle.
  EXPECT_EQ(crop & cv::Rect(150, 100, 720, 720), crop) << "the crop box sits on the face";
  auto journal = livingScript.Journal();
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                          [](const std::string& l) { return l.rfind("EyeBlinkIdentify", 0) == 0; }),
            9) << "the check ends at the fourth blink";
}

TEST(LivenessChecks, AStillFaceIsNotProvenAlive) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript engineScript("FACEENGINE_SCRIPT"), livingScript("LIVINGREG_SCRIPT");
  Session s;
  auto view = std::make_shared<PictureView>(mvcam_test::OnCanvas(mvcam_test::FaceCloseUp(6), 900, 800, 100, 50));
  // At 200 ms a frame, 1200 ms allow about seven records, far from the limit of fifty, so the
  // time-out ends this run.
  ASSERT_EQ(mvcam::StartLivenessCheck(s.bridges(), 1, view, 0, 1200), err::kOk);
  ASSERT_TRUE(s.queue.WaitFor(1, 10s));
  EXPECT_EQ(s.queue.messages()[0].lParam, 0);
  EXPECT_TRUE(view->cropOn());
  EXPECT_GE(view->crop().area(), 32400);
}

TEST(LivenessChecks, StoppingTheSlotDuringACheck) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript engineScript("FACEENGINE_SCRIPT"), livingScript("LIVINGREG_SCRIPT");
  Session s;
  {
    auto view = std::make_shared<PictureView>(mvcam_test::OnCanvas(mvcam_test::FaceCloseUp(6), 900, 800, 50, 40));
    // A minute is far longer than the test should take, so the stop and not the time-out is what
    // ends these checks.
    ASSERT_EQ(mvcam::StartLivenessCheck(s.bridges(), 1, view, 0, 60000), err::kOk);
    ASSERT_EQ(mvcam::StartLivenessCheck(s.bridges(), 1, view, 1, 60000), err::kOk);
    std::this_thread::sleep_for(150ms);
    // Both workers hold slot 1, so nothing matches and no stop flag is set.
    s.checks.StopForSlot(0);
    EXPECT_TRUE(s.checks.Running(0) && s.checks.Running(1)) << "another slot's checks go on";
    s.checks.StopForSlot(1);
    EXPECT_FALSE(s.checks.Running(0));
    EXPECT_FALSE(s.checks.Running(1));
  }  // the slot's view goes with its holder
  // A check posts before it clears running, and the stop waits for that, so both messages are
  // there without WaitFor.
  EXPECT_EQ(s.queue.messages().size(), 2u) << "each stopped check still reports";
  // Allowed only now that both threads are joined, since they used the libraries through raw
  // pointers.
  s.engine.reset();
  s.living.reset();
  // A new check starts afresh.
  auto view = std::make_shared<PictureView>(mvcam_test::FacelessPicture(320, 240));
  // Both libraries are bound again, and the emptied worker takes a new thread; its message is the
  // third.
  ASSERT_EQ(mvcam::StartLivenessCheck(s.bridges(), 0, view, 1, 0), err::kOk);
  ASSERT_TRUE(s.queue.WaitFor(3, 5s));
}

}  // namespace

namespace {

HWND g_receiver = nullptr;
// WindowNotifier is given a plain function here, which carries no state of its own, so the window
// goes through a global.
HWND TestReceiver() { return g_receiver; }

TEST(LivenessChecks, ResultsArePostedToTheReceiverWindow) {
  StandInScript engineScript("FACEENGINE_SCRIPT"), livingScript("LIVINGREG_SCRIPT");
  mvcam_test::ReceiverWindow receiver;
  g_receiver = receiver.hwnd();
  mvcam::WindowNotifier notifier(&TestReceiver);
  std::unique_ptr<mvcam::LivingRegLib> living;
  std::unique_ptr<mvcam::FaceEngineLib> engine;
  std::wstring folder = StandInFolder();
  // Declared after the libraries and the notifier, so it is destroyed first and its threads end
  // before what they use.
  LivenessChecks checks;
  auto view = std::make_shared<PictureView>(mvcam_test::FacelessPicture(320, 240));
  ASSERT_EQ(mvcam::StartLivenessCheck({living, engine, checks, folder, &notifier}, 0, view, 1, 0), err::kOk);
  ASSERT_EQ(mvcam::StartLivenessCheck({living, engine, checks, folder, &notifier}, 0, view, 0, 0), err::kOk);
  // Posted messages reach a window only when its own thread fetches them, so the wait has to pump.
  ASSERT_TRUE(receiver.PumpUntil(2, 5s));
  std::vector<UINT> got;
  for (auto& g : receiver.got()) {
    got.push_back(g.message);
    EXPECT_EQ(g.wParam, 0u);
    EXPECT_EQ(g.lParam, 0);
  }
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<UINT>{mvcam::kMsgFaceTurnResult, mvcam::kMsgBlinkResult}));
  // The threads are joined before the global is cleared, so no check can read it while it changes.
  checks.StopAll();
  g_receiver = nullptr;
}

}  // namespace

// The session's bridges as a whole: workers stop before the libraries they
// use are released, a slot's workers stop with the slot, and every library
// bound is released and unloaded at the end.
#include "api/recognition/recognition_bridges.h"
#include "api/frame/error_codes.h"
#include "api/outside/tests/standin_script.h"
#include "../../face/tests/face_pictures.h"
#include "../../face/tests/test_views.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using mvcam::RecognitionBridges;
using mvcam_test::CountLines;
using mvcam_test::MessageQueue;
using mvcam_test::PictureView;
using mvcam_test::StandInFolder;
using mvcam_test::StandInScript;
namespace err = mvcam::err;

// The inner block bounds the life of the bridges: its closing brace runs the destructor, and the
// journals are read only after that. The scripts and the queue are declared outside the block
// because the stopping workers and the libraries still write to them.
TEST(RecognitionBridges, TheEndStopsTheWorkersThenReleasesEveryLibrary) {
  StandInScript cards("CARDREADER_SCRIPT"), finger("FINGERRECOGNIZER_SCRIPT"), engine("FACEENGINE_SCRIPT"),
      living("LIVINGREG_SCRIPT"), verifier("FACEVERIFIER_SCRIPT");
  MessageQueue queue;
  {
    RecognitionBridges b(StandInFolder());
    ASSERT_EQ(mvcam::CardReadIdCardInfo(b.cardReader, b.folder), err::kOk);
    ASSERT_EQ(mvcam::FingerCapture(b.finger, b.folder, w32::Utf8ToWide(finger.dir() + "/p.bmp").c_str()), err::kOk);
    int score = 0;
    // The result is ignored. With two absent pictures the call serves only to bind the verifier,
    // so that there is something to release.
    mvcam::FaceVerifyFiles(b.faceVerifier, b.folder, L"/absent1.jpg", L"/absent2.jpg", &score);
    auto view = std::make_shared<PictureView>(mvcam_test::FacelessPicture(320, 240));
    // With no face in the picture and 60000 ms to run, the check is still busy when the block
    // ends, so its one message comes from being stopped.
    ASSERT_EQ(mvcam::StartLivenessCheck({b.livingReg, b.faceEngine, b.liveness, b.folder, &queue}, 0, view, 0, 60000),
              err::kOk);
    mvcam::FaceTrackingRun run;
    run.view = view;
    run.slot = 0;
    run.notifier = &queue;
    ASSERT_EQ(mvcam::StartFaceTracking(b.faceTracker, b.faceEngine, b.folder, std::move(run), false), err::kOk);
  }
  EXPECT_EQ(queue.messages().size(), 1u) << "the stopped face-turn check reported";
  EXPECT_EQ(CountLines(cards.Journal(), "unload"), 1);
  EXPECT_EQ(CountLines(finger.Journal(), "FR_Release"), 1);
  EXPECT_EQ(CountLines(engine.Journal(), "DestroyFaceEngine"), 1);
  EXPECT_EQ(CountLines(living.Journal(), "ReleaseSystem"), 1);
  EXPECT_EQ(CountLines(verifier.Journal(), "ReleaseFaceEngine 1"), 1);
  // The release calls counted above must come before the unload, so each journal has to end with
  // it.
  for (auto* s : {&cards, &finger, &engine, &living, &verifier}) EXPECT_EQ(s->Journal().back(), "unload");
}

// The liveness check runs on slot 1 and the tracker on slot 2. Stopping slot 0 matches neither,
// and stopping 2 and then 1 ends one worker each time, which shows that neither stop reaches
// across slots.
TEST(RecognitionBridges, AStoppingSlotStopsOnlyItsWorkers) {
  StandInScript engine("FACEENGINE_SCRIPT"), living("LIVINGREG_SCRIPT");
  MessageQueue queue;
  RecognitionBridges b(StandInFolder());
  auto view = std::make_shared<PictureView>(mvcam_test::FacelessPicture(320, 240));
  ASSERT_EQ(mvcam::StartLivenessCheck({b.livingReg, b.faceEngine, b.liveness, b.folder, &queue}, 1, view, 1, 60000),
            err::kOk);
  mvcam::FaceTrackingRun run;
  run.view = view;
  run.slot = 2;
  ASSERT_EQ(mvcam::StartFaceTracking(b.faceTracker, b.faceEngine, b.folder, std::move(run), false), err::kOk);

  b.StopWorkersOf(0, {});
  EXPECT_TRUE(b.liveness.Running(1));
  EXPECT_TRUE(b.faceTracker.Running());
  b.StopWorkersOf(2, {});
  EXPECT_FALSE(b.faceTracker.Running());
  EXPECT_TRUE(b.liveness.Running(1));
  b.StopWorkersOf(1, {});
  EXPECT_FALSE(b.liveness.Running(1));
  // A check that is stopped early still posts its result, here the blink message 50005.
  ASSERT_TRUE(queue.WaitFor(1, std::chrono::seconds(5)));
  EXPECT_EQ(queue.messages()[0].message, 50005u);
}

}  // namespace

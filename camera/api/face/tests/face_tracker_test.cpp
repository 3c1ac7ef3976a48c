// The face-tracking thread on pictures with a real face: the crop box
// follows the largest face, an automatic capture writes one file, sends one
// 50000 and ends, and a stop during that send does not lock up.
#include "api/face/face_tracker.h"
#include "api/frame/error_codes.h"
#include "api/frame/notification_messages.h"
#include "api/outside/tests/standin_script.h"
#include "api/face/window_notifier.h"
#include "face_pictures.h"
#include "receiver_window.h"
#include "test_views.h"

#include <ck_test/path_exists.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <w32/com.h>
#include <w32/path.h>

#include <sys/stat.h>

#include <atomic>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using mvcam::FaceTracker;
using mvcam_test::MessageQueue;
using mvcam_test::PictureView;
using mvcam_test::StandInFolder;
using mvcam_test::StandInScript;
namespace err = mvcam::err;

// Stands in for the capture pipeline: the face square as a JPEG file.
bool WriteFace(const cv::Mat& frame, const mvcam::DeviceSettings&, const std::wstring& path) {
  std::string host = w32::ToHostPath(path);
  std::string folder = host.substr(0, host.rfind('/'));
  mkdir(folder.c_str(), 0755);
  return cv::imwrite(host, frame);
}

// Waits until `done` holds, up to `limit`.
template <class Done>
bool Eventually(Done done, std::chrono::milliseconds limit = 10s) {
  auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Captures go under the test's own temporary folder.
void OwnTempFolder() { setenv("TEMP", ck_test::MakeTempDir("temp").c_str(), 1); }

// Starts tracking, with capture, the face close-up on a 640 x 480 picture;
// `notifier` is told of the capture.
int StartCapturingTheCloseUp(FaceTracker& tracker, std::unique_ptr<mvcam::FaceEngineLib>& engine,
                             mvcam::Notifier* notifier) {
  mvcam::FaceTrackingRun run;
  run.view = std::make_shared<PictureView>(mvcam_test::OnCanvas(mvcam_test::FaceCloseUp(3), 640, 480, 100, 60));
  run.notifier = notifier;
  run.writer = WriteFace;
  return mvcam::StartFaceTracking(tracker, engine, StandInFolder(), std::move(run), true);
}

struct Tracking {
  Tracking() { OwnTempFolder(); }
  std::unique_ptr<mvcam::FaceEngineLib> engine;
  MessageQueue queue;
  FaceTracker tracker;  // last: stopped before the engine goes
  ~Tracking() { tracker.Stop({}); }
  int Start(std::shared_ptr<mvcam::SlotView> view, bool capture, mvcam::FaceCaptureWriter writer = WriteFace) {
    mvcam::FaceTrackingRun run;
    run.view = std::move(view);
    run.slot = 0;
    run.notifier = &queue;
    run.writer = std::move(writer);
    return mvcam::StartFaceTracking(tracker, engine, StandInFolder(), std::move(run), capture);
  }
};

TEST(FaceTracker, StartCodes) {
  StandInScript script("FACEENGINE_SCRIPT", "init = 0");
  Tracking t;
  EXPECT_EQ(t.Start(nullptr, false), err::kNotStarted);
  auto view = std::make_shared<PictureView>(mvcam_test::FacelessPicture(320, 240));
  EXPECT_EQ(t.Start(view, false), err::kFaceEngineNotCreated);
  EXPECT_EQ(t.engine, nullptr);
  EXPECT_FALSE(t.tracker.Running());
  script.Write("");
  EXPECT_EQ(t.Start(view, false), err::kOk);
  EXPECT_EQ(t.Start(view, false), err::kOk) << "a second start keeps the one thread";
  EXPECT_TRUE(t.tracker.Running());
  t.tracker.Stop({});
  EXPECT_FALSE(t.tracker.Running());
}

TEST(FaceTracker, TheCropBoxFollowsTheLargestFace) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript script("FACEENGINE_SCRIPT");
  Tracking t;
  cv::Mat small = mvcam_test::FaceCloseUp(2), large = mvcam_test::FaceCloseUp(3);
  cv::Mat two = mvcam_test::OnCanvas(small, 900, 500, 20, 20);
  large.copyTo(two(cv::Rect(400, 80, large.cols, large.rows)));
  auto view = std::make_shared<PictureView>(two);
  ASSERT_EQ(t.Start(view, false), err::kOk);

  const cv::Rect largeArea(400, 80, large.cols, large.rows);
  ASSERT_TRUE(Eventually([&] { return view->crop().area() > 0; }));
  EXPECT_EQ(view->crop() & largeArea, view->crop()) << "on the larger face";
  EXPECT_TRUE(view->cropOn());

  // The face leaves: the box goes off; it comes back elsewhere: on again.
  view->Show(mvcam_test::FacelessPicture(900, 500));
  ASSERT_TRUE(Eventually([&] { return !view->cropOn(); }));
  view->Show(mvcam_test::OnCanvas(large, 900, 500, 30, 100));
  const cv::Rect moved(30, 100, large.cols, large.rows);
  ASSERT_TRUE(Eventually([&] { return view->cropOn() && (view->crop() & moved) == view->crop(); }));
  EXPECT_TRUE(t.queue.messages().empty()) << "type 3 only moves the crop box";
}

TEST(FaceTracker, AnAutomaticCaptureWritesOneFileSendsOneMessageAndEnds) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript script("FACEENGINE_SCRIPT");
  Tracking t;
  auto view = std::make_shared<PictureView>(mvcam_test::OnCanvas(mvcam_test::FaceCloseUp(3), 640, 480, 100, 60));
  ASSERT_EQ(t.Start(view, true), err::kOk);
  ASSERT_TRUE(t.queue.WaitFor(1, 10s));
  ASSERT_TRUE(Eventually([&] { return !t.tracker.Running(); })) << "the thread ends after one capture";
  auto messages = t.queue.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, mvcam::kMsgFaceCaptured);
  EXPECT_EQ(messages[0].lParam, 0);
  // The receiver owns the text and frees it.
  BSTR path = reinterpret_cast<BSTR>(messages[0].wParam);
  ASSERT_NE(path, nullptr);
  std::wstring text(path, SysStringLen(path));
  SysFreeString(path);
  EXPECT_NE(text.find(L"\\MVTemp\\FaceTmp"), std::wstring::npos) << w32::WideToUtf8(text);
  EXPECT_EQ(w32::ToHostPath(text).rfind(ck_test::RootDir(), 0), 0u) << "under TEMP";
  EXPECT_TRUE(ck_test::PathExists(w32::ToHostPath(text)));
}

TEST(FaceTracker, AFailedWriteIsTriedAgainQuietly) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript script("FACEENGINE_SCRIPT");
  Tracking t;
  std::atomic<int> attempts{0};
  auto view = std::make_shared<PictureView>(mvcam_test::OnCanvas(mvcam_test::FaceCloseUp(3), 640, 480, 100, 60));
  ASSERT_EQ(t.Start(view, true, [&](const cv::Mat&, const mvcam::DeviceSettings&, const std::wstring&) {
    return ++attempts >= 3;
  }), err::kOk);
  ASSERT_TRUE(t.queue.WaitFor(1, 10s));
  EXPECT_EQ(attempts, 3);
  SysFreeString(reinterpret_cast<BSTR>(t.queue.messages()[0].wParam));
}

// The receiver window lives on the thread that stops the tracker: the send
// returns only once that thread dispatches its messages.
class ReceiverOnCallerThread : public mvcam::Notifier {
 public:
  void Post(UINT, WPARAM, LPARAM) override {}
  LRESULT Send(UINT, WPARAM wParam, LPARAM) override {
    inside = true;
    while (!dispatched) std::this_thread::sleep_for(1ms);
    SysFreeString(reinterpret_cast<BSTR>(wParam));
    return 0;
  }
  std::atomic<bool> inside{false};
  std::atomic<bool> dispatched{false};
};

TEST(FaceTracker, StoppingWhileTheThreadIsInsideItsSendDoesNotLockUp) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript script("FACEENGINE_SCRIPT");
  OwnTempFolder();
  std::unique_ptr<mvcam::FaceEngineLib> engine;
  ReceiverOnCallerThread receiver;
  FaceTracker tracker;
  ASSERT_EQ(StartCapturingTheCloseUp(tracker, engine, &receiver), err::kOk);
  ASSERT_TRUE(Eventually([&] { return receiver.inside.load(); }));
  tracker.Stop([&] { receiver.dispatched = true; });
  EXPECT_FALSE(tracker.Running());
}

TEST(FaceTracker, CapturePathsNeverRepeat) {
  std::set<std::wstring> paths;
  std::mutex lock;
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&] {
      for (int k = 0; k < 50; ++k) {
        std::wstring p = mvcam::FaceCapturePath();
        std::lock_guard<std::mutex> hold(lock);
        paths.insert(p);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(paths.size(), 200u);
  std::wstring one = *paths.begin();
  EXPECT_NE(one.find(L"FaceTmp"), std::wstring::npos);
  EXPECT_EQ(one.substr(one.size() - 4), L".jpg");
}

}  // namespace

namespace {

HWND g_receiver = nullptr;
HWND TestReceiver() { return g_receiver; }

// Through the window system: the receiver window lives on the test's
// thread, the send waits for it, and the stop dispatches while it waits.
TEST(FaceTracker, TheCaptureMessageReachesAReceiverWindowOnTheStoppingThread) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript script("FACEENGINE_SCRIPT");
  OwnTempFolder();
  mvcam_test::ReceiverWindow receiver;
  ASSERT_TRUE(IsWindow(receiver.hwnd()));
  g_receiver = receiver.hwnd();
  mvcam::WindowNotifier notifier(&TestReceiver);
  std::unique_ptr<mvcam::FaceEngineLib> engine;
  FaceTracker tracker;
  ASSERT_EQ(StartCapturingTheCloseUp(tracker, engine, &notifier), err::kOk);
  // The file is written just before the send, which blocks until this
  // thread dispatches; then stop.
  std::string folder = std::string(getenv("TEMP")) + "/MVTemp";
  ASSERT_TRUE(Eventually([&] { return ck_test::PathExists(folder); }));
  std::this_thread::sleep_for(100ms);
  tracker.Stop(&mvcam::DispatchPendingMessages);
  EXPECT_FALSE(tracker.Running());
  ASSERT_EQ(receiver.got().size(), 1u);
  EXPECT_EQ(receiver.got()[0].message, mvcam::kMsgFaceCaptured);
  EXPECT_TRUE(ck_test::PathExists(w32::ToHostPath(receiver.got()[0].text)));
  g_receiver = nullptr;
}

TEST(FaceTracker, WithoutAReceiverTheCaptureTextIsFreed) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript script("FACEENGINE_SCRIPT");
  OwnTempFolder();
  g_receiver = nullptr;
  mvcam::WindowNotifier notifier(&TestReceiver);
  EXPECT_FALSE(notifier.HasReceiver());
  std::unique_ptr<mvcam::FaceEngineLib> engine;
  FaceTracker tracker;
  ASSERT_EQ(StartCapturingTheCloseUp(tracker, engine, &notifier), err::kOk);
  ASSERT_TRUE(Eventually([&] { return !tracker.Running(); })) << "the capture still ends the thread";
  tracker.Stop({});
}

}  // namespace

namespace {

// Posts itself a new message for every one it handles, as a display
// repainting for every frame does when painting is slower than the frames.
LRESULT CALLBACK EndlessProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    PostMessageW(hwnd, WM_APP, wParam + 1, 0);
    std::this_thread::sleep_for(1ms);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

// A stop waiting for a worker pumps its thread's messages; a queue that
// never empties must not keep it from looking at the worker again.
TEST(DispatchPendingMessages, ReturnsWhileMessagesKeepComing) {
  WNDCLASSEXW c{};
  c.cbSize = sizeof c;
  c.lpfnWndProc = &EndlessProc;
  c.lpszClassName = L"MvcamTestEndlessQueue";
  ASSERT_NE(RegisterClassExW(&c), 0);
  HWND window = CreateWindowExW(0, c.lpszClassName, L"endless", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  PostMessageW(window, WM_APP, 0, 0);
  auto began = std::chrono::steady_clock::now();
  mvcam::DispatchPendingMessages();
  EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
  DestroyWindow(window);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
  UnregisterClassW(c.lpszClassName, nullptr);
}

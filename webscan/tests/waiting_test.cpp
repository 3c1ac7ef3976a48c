/*
 * Runs the control's blocking calls, where a worker thread does the job while the calling thread
 * pumps messages, and checks that the outcome reaches the page as one event on the calling thread.
 * The worker leaves its result in the completion record of its work kind, and RunWaiting passes
 * that on as the event's value. A recording sink must be connected before a call for its event to
 * be seen. Other tests cover the log folder and configuration path set up with a control, and the
 * watcher that closes a scanner's error window, driven by a fake clock.
 */
#include "ctrl.h"
#include "module_state.h"
#include "scanner_ids.h"
#include "workers.h"

#include <w32/path.h>
#include <w32/sync.h>
#include <w32/user.h>

#include <ck_test/event_sink.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <future>

namespace velmora {
namespace {

// A control with a recording sink on its event interface; the sink notes id, value and thread of
// each event.
class Waiting : public ::testing::Test {
 protected:
  void SetUp() override {
    ctrl = w32::MakeComObject<CVelmoraScannerCtrl>();
    w32::ComPtr<IConnectionPoint> point;
    ASSERT_EQ(ctrl->FindConnectionPoint(DIID__DVelmoraScannerEvents, point.GetAddressOf()), S_OK);
    sink = w32::MakeComObject<ck_test::RecordingSink>();
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
  }
  w32::ComPtr<CVelmoraScannerCtrl> ctrl;
  w32::ComPtr<ck_test::RecordingSink> sink;
  DWORD cookie = 0;
};

TEST_F(Waiting, ConstructionCreatesTheLogFolderAndSetsTheConfigPath) {
  struct stat st;
  EXPECT_EQ(stat(w32::ToHostPath(std::string("C:\\datelog")).c_str(), &st), 0);
  std::string config = g_configPath;
  // Guards the subtraction in the next check, which would wrap around for a shorter path;
  // "config\VMconfig.xml" is 19 characters long.
  ASSERT_GT(config.size(), 20u);
  EXPECT_EQ(config.substr(config.size() - 19), "config\\VMconfig.xml");
  // Paths are formed by appending to the folder, so it must end in a backslash.
  EXPECT_EQ(theApp.moduleFolder.back(), L'\\');
}

TEST_F(Waiting, AWorkerThatOnlySignalsReleasesTheWaitAndTheEventFiresOnce) {
  long before = ModuleLife().objects;
  long during = 0;
  LONG rc = ctrl->RunWaiting(WorkKind::kUpload, "probe", kEndUpload, [&during] {
    during = ModuleLife().objects;  // the worker keeps the module loaded
    CompletionOf(WorkKind::kUpload).result = 17;  // no message reaches the page meanwhile
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(during, before + 1);
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].id, kEndUpload);
  EXPECT_EQ(sink->events[0].value, 17);
  EXPECT_EQ(sink->events[0].thread, GetCurrentThreadId());
  // The mark is taken back after the wait; left set, it would end the next wait of this kind at
  // once.
  EXPECT_EQ(CompletionOf(WorkKind::kUpload).done, 0);
}

TEST_F(Waiting, CallsArrivingWhileWaitingRunInsideThePump) {
  // The worker waits for the nested calls, which only the page's pump runs.
  std::promise<void> gate;
  // A shared_future can be copied, so the worker's lambda can hold its own.
  std::shared_future<void> opened = gate.get_future().share();
  LONG nestedSame = 99, nestedOther = 99;
  // The window procedure below captures nothing, as it must convert to a plain function pointer,
  // so what it needs travels in the message's LPARAM.
  struct Ctx {
    CVelmoraScannerCtrl* ctrl;
    LONG* same;
    LONG* other;
    std::promise<void>* gate;
  } ctx{ctrl.Get(), &nestedSame, &nestedOther, &gate};
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) {
      auto* c = reinterpret_cast<Ctx*>(l);
      *c->same = c->ctrl->RunWaiting(WorkKind::kCheck, "again", kEndCheckDev, [] {});
      *c->other = c->ctrl->RunWaiting(WorkKind::kDownload, "other", kEndDownload,
                                      [] { CompletionOf(WorkKind::kDownload).result = 5; });
      c->gate->set_value();
      return 0;
    }
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = L"NestedCallWindow";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // Posted, not sent: the message lies in the queue until the pump inside RunWaiting dispatches
  // it.
  PostMessageW(hwnd, WM_USER, 0, reinterpret_cast<LPARAM>(&ctx));
  LONG rc = ctrl->RunWaiting(WorkKind::kCheck, "first", kEndCheckDev, [opened] {
    // The limit turns a pump that never runs the nested calls into failed checks instead of a
    // hang.
    opened.wait_for(std::chrono::seconds(10));
    CompletionOf(WorkKind::kCheck).result = 3;
  });
  EXPECT_EQ(rc, 0);
  // A second call of the same kind is refused with -1 while the first is running; another kind has
  // its own completion record and runs to its end inside the first wait.
  EXPECT_EQ(nestedSame, -1);
  EXPECT_EQ(nestedOther, 0);
  ASSERT_EQ(sink->events.size(), 2u);  // the nested download's, then the check's; none for the refused call
  EXPECT_EQ(sink->events[0].id, kEndDownload);
  EXPECT_EQ(sink->events[0].value, 5);
  EXPECT_EQ(sink->events[1].id, kEndCheckDev);
  EXPECT_EQ(sink->events[1].value, 3);
  DestroyWindow(hwnd);
}

TEST_F(Waiting, TheDeviceCheckStopsAtAMalformedItemAndPassesNothingUnbound) {
  g_deviceItems = {L"cam*1", L"scanner*2", L"other*9"};
  ctrl->RunWaiting(WorkKind::kCheck, "VM_CheckDev_thread", kEndCheckDev, [this] { CheckDevWorker(ctrl.Get()); });
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0].value, 0);
  // All three items are well formed, so the check ends with 0, but no index is passed since no
  // device is bound.
  EXPECT_TRUE(g_passedIndexes.empty());
  // The second item has nothing before its star, which turns the result from 0 to -1.
  g_deviceItems = {L"cam*1", L"*2"};
  ctrl->RunWaiting(WorkKind::kCheck, "VM_CheckDev_thread", kEndCheckDev, [this] { CheckDevWorker(ctrl.Get()); });
  ASSERT_EQ(sink->events.size(), 2u);
  EXPECT_EQ(sink->events[1].value, -1);
}

// A test clock: each pause moves time on, and `at` runs once time reaches it.
struct FakeClock {
  DWORD now = 5000;
  // Milliseconds after the starting time of 5000, not a clock reading: 3000 means the window
  // appears at 8000.
  DWORD showAt;
  bool shown = false;
  HWND window = nullptr;
  // Both functions hold this object's address, so it must outlive the clock and stay where it is.
  WatchClock Clock() {
    return WatchClock{[this] { return now; },
                      [this](DWORD ms) {
                        // No real time passes; the window appears during the pause that reaches
                        // showAt, so the watcher can find it at its next look.
                        now += ms;
                        if (!shown && now - 5000 >= showAt) {
                          shown = true;
                          window = CreateWindowExW(0, L"ErrorWindowClass", L"扫描仪错误", WS_OVERLAPPED,
                                                   0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
                        }
                      }};
  }
};

TEST(Watcher, ClosesTheErrorWindowShownWithinTenSecondsOnly) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"ErrorWindowClass";
  RegisterClassW(&wc);
  FakeClock early{5000, 3000};
  CloseScannerErrorWindow(early.Clock());
  ASSERT_TRUE(early.shown);
  EXPECT_FALSE(IsWindow(early.window));
  // The window came at 3000 ms, so it was closed less than a second later.
  EXPECT_LT(early.now - 5000, 4000u);
  FakeClock late{5000, 11000};
  CloseScannerErrorWindow(late.Clock());
  EXPECT_FALSE(late.shown);  // the watcher gave up at 10 s
  EXPECT_EQ(late.now - 5000, 10000u);
  // The watcher has returned, so a window of the same class and title now stays open.
  HWND after = CreateWindowExW(0, L"ErrorWindowClass", L"扫描仪错误", WS_OVERLAPPED, 0, 0, 10, 10,
                               nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(IsWindow(after));
  DestroyWindow(after);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The 300-character folder does not fit, and the path is left empty: a shortened one would name a
// different file.
TEST(ConfigPath, APathTooLongForItsBufferIsNotCutShort) {
  InitInstance();
  std::wstring saved = theApp.moduleFolder;
  theApp.moduleFolder = L"C:\\" + std::wstring(300, L'd') + L"\\";
  auto ctrl = w32::MakeComObject<CVelmoraScannerCtrl>();
  EXPECT_STREQ(g_configPath, "");
  theApp.moduleFolder = L"D:\\app\\";
  // The next control fills the path again, so the empty one does not stick.
  auto again = w32::MakeComObject<CVelmoraScannerCtrl>();
  EXPECT_STREQ(g_configPath, "D:\\app\\config\\VMconfig.xml");
  // The folder is shared by the whole process, and other tests read it.
  theApp.moduleFolder = saved;
}

}  // namespace
}  // namespace velmora

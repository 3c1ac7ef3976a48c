// The new-frame notice the frame-server source posts to a window.
#include "tcp_test_util.h"

#include <ck_sim/frame_sim_server.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <gtest/gtest.h>

namespace {

constexpr UINT kFrameNotice = WM_USER + 77;
// Changed only by the window procedure, which runs on the test's own thread while that thread
// pumps messages, so a plain int is enough.
int g_notices = 0;

LRESULT CALLBACK Receiver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A notice with a nonzero parameter is not counted, so it would leave the wait for three notices
  // short.
  if (message == kFrameNotice && wParam == 0 && lParam == 0) ++g_notices;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(CTcpRemoteNotice, EachFrameIsAnnouncedToTheWindow) {
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = Receiver;
  cls.lpszClassName = L"TcpSourceTestReceiver";
  RegisterClassExW(&cls);
  HWND window = CreateWindowExW(0, L"TcpSourceTestReceiver", L"", 0, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ck_sim::FrameSimServer server;
  tcptest::TestSource source;
  source.SetNotifyWindow(window, kFrameNotice);
  ASSERT_EQ(source.SetupVideo(server.Address().c_str(), L"0", nullptr, nullptr, 0, 0), 0);
  ASSERT_TRUE(source.Run());
  EXPECT_TRUE(w32::testing::PumpUntil([] { return g_notices >= 3; }, 5000));
  // The order matters: notices are switched off, the reader is stopped and the queue is drained
  // before the count is taken. A notice still queued would otherwise be counted later and break
  // the final comparison.
  source.SetNotifyWindow(nullptr, 0);
  source.Stop();
  w32::testing::PumpPending();
  const int seen = g_notices;
  ASSERT_TRUE(source.Run());
  // Three more frames must go out in the second run; otherwise an unchanged count could just mean
  // that no frame came.
  ASSERT_TRUE(server.WaitForFramesSent(server.framesSent() + 3, 5000));
  source.Stop();
  w32::testing::PumpPending();
  EXPECT_EQ(g_notices, seen);
  DestroyWindow(window);
}

}  // namespace

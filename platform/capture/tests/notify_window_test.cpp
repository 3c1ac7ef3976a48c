// A graph's events posted to its notify window.
#include "capture_test_util.h"

#include <w32/user.h>

namespace {

// Sends events into a graph through IMediaEventSink and looks for the message each should post to
// a plain window. The window is created on the test's own thread, so PeekMessageW finds the posted
// message without a message loop.
TEST(GraphEvents, EachEventPostsTheNotifyMessage) {
  capturetest::ComScope com;
  auto graph = capturetest::Create<IGraphBuilder>(CLSID_FilterGraph);
  w32::ComPtr<IMediaEventEx> events;
  ASSERT_EQ(graph.As(&events), S_OK);
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = DefWindowProcW;
  cls.lpszClassName = L"GraphNotifyTest";
  RegisterClassExW(&cls);
  HWND window = CreateWindowExW(0, L"GraphNotifyTest", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  const UINT kGraphNotify = WM_USER + 13;
  // The last argument comes back unchanged as the message's lParam.
  ASSERT_EQ(events->SetNotifyWindow(reinterpret_cast<OAHWND>(window), kGraphNotify, 77), S_OK);
  w32::ComPtr<IMediaEventSink> sink;
  ASSERT_EQ(graph.As(&sink), S_OK);
  sink->Notify(EC_COMPLETE, S_OK, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, window, kGraphNotify, kGraphNotify, PM_REMOVE));
  EXPECT_EQ(msg.lParam, 77);
  // With notifications off the event waits in the queue without a post.
  ASSERT_EQ(events->SetNotifyFlags(AM_MEDIAEVENT_NONOTIFY), S_OK);
  sink->Notify(EC_COMPLETE, S_OK, 0);
  EXPECT_FALSE(PeekMessageW(&msg, window, kGraphNotify, kGraphNotify, PM_REMOVE));
  LONG code;
  LONG_PTR p1, p2;
  // Posting does not consume an event: the first, which was posted, and the second, which was not,
  // are both still queued.
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
  DestroyWindow(window);
}

}  // namespace

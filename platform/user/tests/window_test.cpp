// Window classes, creation and destruction, the window tree, window data
// and geometry.
#include "window_test_util.h"

#include <w32/error.h>
#include <w32/testing/ui.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using uitest::MakeChild;
using uitest::MakeTopLevel;
using uitest::Recorder;
using uitest::ScopedWindow;

// Exercises the window functions through real windows: classes, creation and destruction, the
// parent and owner tree, text, window data, geometry and visibility. Windows of the shared test
// class run a recording procedure that logs messages with their window, parameters and thread; a
// typical test clears that log, makes a call and compares what was logged. The Recorder is shared
// by the tests, so it is reset before and after each one. Raw handles appear where the test, a
// parent or an owner destroys the window.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Get().Reset();
    uitest::RegisterTestClass();
  }
  void TearDown() override { Recorder::Get().Reset(); }
};

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST_F(WindowTest, ClassRegistrationRefusesDuplicatesAndBusyClasses) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = L"DupClass";
  ATOM atom = RegisterClassW(&wc);
  ASSERT_NE(atom, 0);
  // A known value put in first shows that the refused registration itself set the error.
  SetLastError(0xdead);
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
  // Names are case-insensitive; the atom names the class too.
  HWND w = CreateWindowExW(0, L"dupclass", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  HWND byAtom = CreateWindowExW(0, MAKEINTATOM(atom), L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(byAtom, nullptr);
  // Two windows of the class are still alive here, which blocks the removal. Once both are
  // destroyed the same call succeeds, and a further one finds no class left.
  EXPECT_FALSE(UnregisterClassW(L"DupClass", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
  DestroyWindow(w);
  DestroyWindow(byAtom);
  EXPECT_TRUE(UnregisterClassW(L"DupClass", nullptr));
  EXPECT_FALSE(UnregisterClassW(L"DupClass", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(WindowTest, ClassesRegisteredByOneModuleAreFoundUnderAnother) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  // The class is registered under module 0x1234, while the window below is created with a null
  // module and must still find it. The removal names the registering module again.
  wc.hInstance = reinterpret_cast<HINSTANCE>(0x1234);
  wc.lpszClassName = L"ModuleClass";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND w = CreateWindowExW(0, L"ModuleClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                           nullptr, nullptr);
  EXPECT_NE(w, nullptr);
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassW(L"ModuleClass", wc.hInstance));
  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                            nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowTest, CreationSendsItsMessagesInOrder) {
  ScopedWindow w(MakeTopLevel());
  ASSERT_NE(w.get(), nullptr);
  // Messages gives back just the kinds asked for, in the order logged, so the comparison covers
  // both their order and their number. WM_SHOWWINDOW is among them because MakeTopLevel makes a
  // visible window by default.
  std::vector<UINT> expected = {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW};
  EXPECT_EQ(Recorder::Get().Messages(w, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE,
                                         WM_SHOWWINDOW}),
            expected);
  wchar_t text[16];
  EXPECT_EQ(GetWindowTextW(w, text, 16), 3);
  EXPECT_STREQ(text, L"top");
}

TEST_F(WindowTest, CreationFailsWhenNcCreateOrCreateRefuses) {
  // These messages arrive before CreateWindowExW has returned a handle, so the handler is set in
  // advance for the next window. Returning true makes *r the answer to the message; false leaves
  // it to the usual handling.
  Recorder::Get().SetNextHandler([](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_NCCREATE) return false;
    *r = FALSE;
    return true;
  });
  EXPECT_EQ(MakeTopLevel(), nullptr);
  Recorder::Get().Reset();
  Recorder::Get().SetNextHandler([](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_CREATE) return false;
    *r = -1;
    return true;
  });
  EXPECT_EQ(MakeTopLevel(), nullptr);
  // WM_CREATE is refused after WM_NCCREATE has succeeded, so the half-made window is taken down
  // with the usual pair of messages. Its handle was never returned, hence the null window in this
  // query.
  auto log = Recorder::Get().Messages(nullptr, {WM_DESTROY, WM_NCDESTROY});
  EXPECT_EQ(log, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(WindowTest, DestroyingAParentDestroysItsChildrenInWindowsOrder) {
  HWND top = MakeTopLevel();
  HWND a = MakeChild(top, 1, 0, 0, 10, 10);
  HWND b = MakeChild(a, 2, 0, 0, 5, 5);
  Recorder::Get().Clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& s : Recorder::Get().Log())
    if (s.message == WM_DESTROY || s.message == WM_NCDESTROY) order.emplace_back(s.hwnd, s.message);
  // WM_DESTROY goes down the tree, parent before child, and WM_NCDESTROY comes back up, child
  // before parent. Each entry pairs the message with its window, because the message order alone
  // would not show which window got it.
  std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_DESTROY}, {a, WM_DESTROY}, {b, WM_DESTROY},
      {b, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
}

TEST_F(WindowTest, AStaleHandleStaysInvalidWhenItsSlotIsReused) {
  HWND first = MakeTopLevel();
  DestroyWindow(first);
  ScopedWindow second(MakeTopLevel());
  // Even if the new window takes over the old one's slot, the handles must differ; otherwise code
  // still holding the first handle would act on the second window.
  EXPECT_NE(first, second.get());
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(IsWindow(second));
  SetLastError(0);
  EXPECT_FALSE(DestroyWindow(first));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // Handles fit an int, as library code sometimes keeps them in one.
  EXPECT_LT(reinterpret_cast<uintptr_t>(second.get()), 0x80000000u);
}

TEST_F(WindowTest, AnotherThreadCannotDestroyAWindow) {
  ScopedWindow w(MakeTopLevel());
  BOOL ok = TRUE;
  DWORD err = 0;
  std::thread([&] {
    ok = DestroyWindow(w);
    // The last error is kept per thread, so it has to be read on the worker; after the join this
    // thread would see its own value.
    err = GetLastError();
  }).join();
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(w));
}

TEST_F(WindowTest, TreeQueries) {
  ScopedWindow top(MakeTopLevel());
  HWND c1 = MakeChild(top, 101, 0, 0, 10, 10);
  HWND c2 = MakeChild(top, 102, 20, 0, 10, 10);
  EXPECT_EQ(GetParent(c1), top.get());
  EXPECT_EQ(GetDlgItem(top, 102), c2);
  EXPECT_EQ(GetDlgItem(top, 999), nullptr);
  EXPECT_EQ(GetDlgCtrlID(c1), 101);
  EXPECT_TRUE(IsChild(top, c2));
  EXPECT_FALSE(IsChild(c1, c2));
  // Children enumerate in creation order.
  EXPECT_EQ(GetWindow(top, GW_CHILD), c1);
  EXPECT_EQ(GetWindow(c1, GW_HWNDNEXT), c2);
  EXPECT_EQ(GetAncestor(c2, GA_ROOT), top.get());
  EXPECT_EQ(GetAncestor(top, GA_PARENT), GetDesktopWindow());

  ScopedWindow other(MakeTopLevel());
  // SetParent returns the previous parent. c2 keeps its id 102, but top no longer finds it, since
  // it now hangs under other.
  EXPECT_EQ(SetParent(c2, other), top.get());
  EXPECT_EQ(GetParent(c2), other.get());
  EXPECT_EQ(GetDlgItem(top, 102), nullptr);
  EXPECT_EQ(SetParent(other, c2), nullptr);  // no cycles
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  SetWindowTextW(top, L"Finder");
  // Class and title must both match when both are given; a null class searches by title alone.
  EXPECT_EQ(FindWindowW(uitest::kClass, L"Finder"), top.get());
  EXPECT_EQ(FindWindowW(nullptr, L"nobody"), nullptr);
}

TEST_F(WindowTest, OwnedWindowsGoWithTheirOwner) {
  HWND owner = MakeTopLevel();
  HWND owned = CreateWindowExW(0, uitest::kClass, L"owned", WS_POPUP, 0, 0, 10, 10, owner,
                               nullptr, nullptr, nullptr);
  EXPECT_EQ(GetParent(owned), owner);  // GetParent gives the owner of a top-level window
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  // An owner is not a parent: both windows are top-level popups. Destroying the owner still takes
  // the owned window along, so the test does not destroy that one itself.
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(owned));
}

TEST_F(WindowTest, TextInWideAndAnsiForms) {
  ScopedWindow w(MakeTopLevel());
  EXPECT_TRUE(SetWindowTextW(w, L"预览窗口"));
  char ansi[32];
  // The result counts bytes, not characters, and leaves out the terminator.
  EXPECT_EQ(GetWindowTextA(w, ansi, sizeof(ansi)), 8);  // four GBK characters of two bytes
  EXPECT_STREQ(ansi, "\xD4\xA4\xC0\xC0\xB4\xB0\xBF\xDA");
  EXPECT_TRUE(SetWindowTextA(w, "ABC"));
  wchar_t wide[8];
  EXPECT_EQ(GetWindowTextLengthW(w), 3);
  // A buffer one character short cuts the text and still terminates it.
  EXPECT_EQ(GetWindowTextW(w, wide, 3), 2);
  EXPECT_STREQ(wide, L"AB");
}

// Logs WM_SETTEXT with zeros for the parameters, so no pointer to the text is kept after the call.
// It must end in DefWindowProcA, because its class is registered with RegisterClassA and its text
// arrives as eight-bit characters.
LRESULT AnsiProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SETTEXT) uitest::Recorder::Get().Add({h, m, 0, 0, 0});
  return DefWindowProcA(h, m, w, l);
}

TEST_F(WindowTest, AnAnsiWindowGetsEightBitText) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = AnsiProc;
  wc.lpszClassName = "AnsiClass";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND w = CreateWindowExA(0, "AnsiClass", "\xC4\xE3\xBA\xC3", WS_POPUP, 0, 0, 1, 1, nullptr,
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(IsWindowUnicode(w));
  wchar_t wide[8];
  // The wide call converts the text although the window is an ANSI one: four GBK bytes come back
  // as two characters.
  EXPECT_EQ(GetWindowTextW(w, wide, 8), 2);
  EXPECT_STREQ(wide, L"你好");
  // The other direction: text set as wide is converted on its way to the ANSI procedure, and reads
  // back as the two GBK bytes of the character.
  SetWindowTextW(w, L"好");
  char buf[8];
  GetWindowTextA(w, buf, 8);
  EXPECT_STREQ(buf, "\xBA\xC3");
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassA("AnsiClass", nullptr));
}

// Answers WM_USER + 1 itself and hands the rest to the procedure whose address lies in the
// window's extra bytes at offset 0. That slot has to be filled before such a message arrives, so
// the test stores the old procedure right after the swap and before it sends.
LRESULT SubclassProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  WNDPROC old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, 0));
  if (m == WM_USER + 1) return 77;
  return CallWindowProcW(old, h, m, w, l);
}

TEST_F(WindowTest, WindowDataAndSubclassing) {
  ScopedWindow w(MakeTopLevel());
  // The call returns the value it replaces, which is 0 for user data not set before.
  EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, 0x1234), 0);
  EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), 0x1234);
  // Extra bytes of the class: two pointer-sized slots.
  SetWindowLongPtrW(w, sizeof(LONG_PTR), -5);
  EXPECT_EQ(GetWindowLongPtrW(w, sizeof(LONG_PTR)), -5);
  SetLastError(0);
  // This offset is one past the second slot. As 0 could also be a stored value, the last error,
  // cleared beforehand, is what tells a bad index from a slot holding zero.
  EXPECT_EQ(GetWindowLongPtrW(w, 2 * sizeof(LONG_PTR)), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));

  LONG_PTR old = SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc));
  EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(uitest::RecordingProc));
  SetWindowLongPtrW(w, 0, old);
  EXPECT_EQ(SendMessageW(w, WM_USER + 1, 0, 0), 77);
  Recorder::Get().Clear();
  SendMessageW(w, WM_USER + 2, 0, 0);
  EXPECT_EQ(Recorder::Get().Count(w, WM_USER + 2), 1);  // passed on to the old procedure
  EXPECT_NE(GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE, 0);

  EXPECT_TRUE(SetPropW(w, L"tag", reinterpret_cast<HANDLE>(9)));
  EXPECT_EQ(GetPropW(w, L"tag"), reinterpret_cast<HANDLE>(9));
  // Removing a property hands back its value, so the caller can release whatever it stood for.
  EXPECT_EQ(RemovePropW(w, L"tag"), reinterpret_cast<HANDLE>(9));
  EXPECT_EQ(GetPropW(w, L"tag"), nullptr);
}

TEST_F(WindowTest, GeometryOfBordersAndCaptions) {
  struct Case {
    DWORD style;
    DWORD exStyle;
    RECT client;  // of a 200x100 window
  };
  // A thin border takes 1 pixel a side, so 200x100 leaves 198x98. A caption comes with 3 a side
  // and 23 for the title bar: 200 - 6 = 194 and 100 - 6 - 23 = 71. The sizing frame takes 4 a
  // side, giving 192 and 69, and the client edge takes 2, giving 196 and 96.
  const Case cases[] = {
      {WS_POPUP, 0, {0, 0, 200, 100}},
      {WS_POPUP | WS_BORDER, 0, {0, 0, 198, 98}},
      {WS_POPUP | WS_CAPTION, 0, {0, 0, 194, 71}},
      {WS_OVERLAPPEDWINDOW, 0, {0, 0, 192, 69}},
      {WS_POPUP, WS_EX_CLIENTEDGE, {0, 0, 196, 96}},
  };
  for (const Case& c : cases) {
    ScopedWindow w(CreateWindowExW(c.exStyle, uitest::kClass, L"", c.style, 10, 20, 200, 100,
                                   nullptr, nullptr, nullptr, nullptr));
    RECT r;
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.right, c.client.right) << std::hex << c.style;
    EXPECT_EQ(r.bottom, c.client.bottom) << std::hex << c.style;
    // Goes the opposite way: the client rectangle must grow back to 200x100, so both functions
    // have to agree on the border widths. Width and height are compared, not the edges, because
    // the left and top move below zero.
    RECT adjusted = c.client;
    AdjustWindowRectEx(&adjusted, c.style, FALSE, c.exStyle);
    EXPECT_EQ(adjusted.right - adjusted.left, 200) << std::hex << c.style;
    EXPECT_EQ(adjusted.bottom - adjusted.top, 100) << std::hex << c.style;
  }
  ScopedWindow top(MakeTopLevel(100, 50, 400, 300, WS_POPUP | WS_BORDER | WS_VISIBLE));
  HWND child = MakeChild(top, 1, 10, 20, 50, 40, WS_CHILD | WS_BORDER);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  // The sum is the top window's position, its border, the child's offset in the client area and
  // the child's own border: 112 and, below, 72. Going back to top's client area takes off 101 and
  // 51, which leaves 11 and 21.
  EXPECT_EQ(p.x, 100 + 1 + 10 + 1);
  EXPECT_EQ(p.y, 50 + 1 + 20 + 1);
  ScreenToClient(top, &p);
  EXPECT_EQ(p.x, 11);
  EXPECT_EQ(p.y, 21);
  RECT wr;
  GetWindowRect(child, &wr);
  // The window rectangle starts at the child's outer edge, so its own border is not added: 100 + 1
  // + 10 = 111, and 50 more for the right edge.
  EXPECT_EQ(wr.left, 111);
  EXPECT_EQ(wr.right, 161);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
  EXPECT_EQ(GetDpiForWindow(top), 96u);
}

TEST_F(WindowTest, MovingSendsMoveAndSizeOnlyForWhatChanged) {
  ScopedWindow top(MakeTopLevel(0, 0, 400, 300, WS_POPUP | WS_VISIBLE));
  HWND child = MakeChild(top, 1, 10, 10, 100, 50);
  Recorder::Get().Clear();
  // Only x changes, from 10 to 20, so no WM_SIZE may follow. The next move keeps the position and
  // changes the size alone.
  MoveWindow(child, 20, 10, 100, 50, TRUE);
  EXPECT_EQ(Recorder::Get().Messages(child, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE}));
  Recorder::Get().Clear();
  MoveWindow(child, 20, 10, 120, 60, TRUE);
  EXPECT_EQ(Recorder::Get().Messages(child, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_SIZE}));
  auto log = Recorder::Get().Log();
  for (auto& s : log) {
    if (s.message == WM_SIZE) {
      // WM_SIZE carries the client size, width in the low word and height in the high one.
      EXPECT_EQ(s.lParam, MAKELPARAM(120, 60));
    }
  }
  Recorder::Get().Clear();
  // The two flags make the zeros count for nothing; without them the child would move to the
  // corner and shrink to nothing.
  SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(Recorder::Get().Messages(child, {WM_MOVE, WM_SIZE}).empty());
}

TEST_F(WindowTest, MovingAWindowOfAnotherThreadRunsOnItsThread) {
  HWND w = nullptr;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread owner([&] {
    w = MakeTopLevel(0, 0, 100, 100, WS_POPUP);
    SetEvent(ready);
    // MoveWindow and ShowWindow below are carried out on this thread, so it has to keep handling
    // messages or the caller would wait for good. The wait gives WAIT_OBJECT_0 once quit is set,
    // and another value when there is input to pump.
    while (MsgWaitForMultipleObjects(1, &quit, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0)
      w32::testing::PumpPending();
  });
  // The owner writes w before it sets ready, so w may be read once this wait is over.
  WaitForSingleObject(ready, INFINITE);
  Recorder::Get().Clear();
  EXPECT_TRUE(MoveWindow(w, 5, 5, 300, 200, TRUE));
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(w));
  RECT r;
  GetClientRect(w, &r);
  EXPECT_EQ(r.right, 300);
  for (auto& s : Recorder::Get().Log()) {
    if (s.hwnd == w) {
      // The logged thread is the one the window procedure ran on, which must be the owner and not
      // the caller.
      EXPECT_NE(s.tid, GetCurrentThreadId()) << s.message;
    }
  }
  SetEvent(quit);
  owner.join();
  // The thread's end took its window along.
  EXPECT_FALSE(IsWindow(w));
  CloseHandle(ready);
  CloseHandle(quit);
}

TEST_F(WindowTest, VisibilityAndEnabling) {
  ScopedWindow top(MakeTopLevel(0, 0, 100, 100, WS_POPUP));
  HWND child = MakeChild(top, 1, 0, 0, 10, 10);
  EXPECT_FALSE(IsWindowVisible(top));
  EXPECT_FALSE(IsWindowVisible(child));  // a visible child of a hidden parent
  // ShowWindow returns the earlier visibility, so showing a hidden window gives FALSE and hiding
  // it again TRUE. Showing top is enough for the child, whose own visible style was set all along.
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_TRUE(ShowWindow(top, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(top));
  // EnableWindow tells whether the window was disabled before: FALSE on the first call, TRUE when
  // the child is enabled again.
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, TRUE));
  EXPECT_TRUE(IsWindowEnabled(child));
}

TEST_F(WindowTest, RegisteredMessagesAreOnePerName) {
  UINT a = RegisterWindowMessageW(L"CK_TestMessage");
  EXPECT_GE(a, 0xC000u);
  // Names are compared without regard to case, and the wide and ANSI calls share one set of names,
  // so this gives the same number.
  EXPECT_EQ(RegisterWindowMessageA("ck_testmessage"), a);
  EXPECT_NE(RegisterWindowMessageW(L"CK_OtherMessage"), a);
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST_F(WindowTest, RectangleHelpers) {
  RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, r;
  EXPECT_TRUE(IntersectRect(&r, &a, &b));
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.right, 10);
  RECT far{30, 30, 40, 40};
  // Without an overlap the call returns FALSE and also empties r, replacing the earlier result.
  EXPECT_FALSE(IntersectRect(&r, &a, &far));
  EXPECT_TRUE(IsRectEmpty(&r));
  // r goes from {0, 0, 20, 20} to {1, 2, 21, 22} with the offset, and to {0, 1, 22, 23} when
  // inflated by one.
  EXPECT_TRUE(UnionRect(&r, &a, &b));
  EXPECT_EQ(r.right, 20);
  OffsetRect(&r, 1, 2);
  EXPECT_EQ(r.top, 2);
  InflateRect(&r, 1, 1);
  EXPECT_EQ(r.left, 0);
  EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
  // The left and top edges belong to a rectangle, the right and bottom ones do not, so x = 10 lies
  // outside.
  EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));
  EXPECT_TRUE(EqualRect(&a, &a));
}

TEST_F(WindowTest, CloseDestroysByDefault) {
  HWND w = MakeTopLevel();
  // The default handling of WM_CLOSE destroys the window, so nothing is left to clean up.
  SendMessageW(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(WindowTest, StaticControlKeepsItsImageAndReportsClicks) {
  ScopedWindow top(MakeTopLevel(0, 0, 200, 200, WS_POPUP | WS_VISIBLE));
  // For a child window the menu argument carries the control id, 7 here. Without SS_NOTIFY a
  // static control does not report clicks to its parent.
  HWND st = CreateWindowExW(0, L"STATIC", L"label", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 0, 0, 50,
                            20, top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  ASSERT_NE(st, nullptr);
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  // The answer is the image that was replaced, and 0 means there was none.
  EXPECT_EQ(SendMessageW(st, STM_SETIMAGE, IMAGE_CURSOR, reinterpret_cast<LPARAM>(arrow)), 0);
  EXPECT_EQ(SendMessageW(st, STM_GETIMAGE, IMAGE_CURSOR, 0), reinterpret_cast<LRESULT>(arrow));
  Recorder::Get().Clear();
  SendMessageW(st, WM_LBUTTONDOWN, 0, 0);
  auto log = Recorder::Get().Log();
  ASSERT_EQ(Recorder::Get().Count(top, WM_COMMAND), 1);
  for (auto& s : log) {
    if (s.message == WM_COMMAND) {
      // The low word holds the control id and the high word the notification code, which is 0 for
      // a click.
      EXPECT_EQ(s.wParam, MAKEWPARAM(7, 0));
    }
  }
}

}  // namespace

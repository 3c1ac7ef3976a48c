// M_ResizeVideo, the shortcut hook and the temporary pictures' clean-up,
// through the built library.
#include "camera_library.h"

#include <w32/testing/ui.h>
#include <w32/user.h>

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

using mvcam_test::CameraLibraryTest;

// Shared between ReceiverProc and the shortcut test: a window procedure is a plain function with
// no fixture to write to. Whoever presses keys clears it first, so that old entries do not count.
std::vector<WPARAM> shortcuts;

// Notes the wParam of each message 50001 in order of arrival and expects a zero lParam with it.
// That message too goes on to DefWindowProcW.
LRESULT CALLBACK ReceiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 50001) {
    EXPECT_EQ(lParam, 0);
    shortcuts.push_back(wParam);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The static initializer registers the window class on the first call only, because a second
// registration of the same name would fail. The caller destroys the window.
HWND Popup(int width, int height) {
  static const ATOM registered = [] {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = ReceiverProc;
    cls.lpszClassName = L"PreviewExportsWindow";
    return RegisterClassW(&cls);
  }();
  (void)registered;
  return CreateWindowExW(0, L"PreviewExportsWindow", L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                         nullptr, nullptr, nullptr);
}

class PreviewExports : public CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();
    resize_ = Fn<int (*)(int, int, int, int)>("M_ResizeVideo");
    // Found by its mangled C++ name, which spells out the HWND parameter; M_ResizeVideo is
    // exported under its plain name.
    setReceiver_ = Fn<int (*)(HWND)>("_Z16M_SetMsgRecieverP6HWND__");
  }
  int (*resize_)(int, int, int, int) = nullptr;
  int (*setReceiver_)(HWND) = nullptr;
};

TEST_F(PreviewExports, ResizeNeedsASessionAndMovesNothingWithoutSlots) {
  EXPECT_EQ(resize_(10, 20, 640, 480), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  ASSERT_TRUE(InitWithDocumentCamera());
  EXPECT_EQ(resize_(10, 20, 640, 480), 1);
  // A rectangle whose right edge an int cannot hold.
  EXPECT_EQ(resize_(INT32_MAX - 100, 20, 640, 480), 0);
  // The right edge would be INT32_MAX - 100 + 640, which is 540 past the largest int.
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
}

TEST_F(PreviewExports, ResizeMovesTheStartedPreview) {
  ASSERT_TRUE(InitWithDocumentCamera());
  HWND window = Popup(800, 600);
  if (start_(0, window) != 1) GTEST_SKIP() << "this build starts no camera";
  ASSERT_EQ(resize_(10, 20, 640, 480), 1);
  // The popup is created without children, so its first child after the start is the preview
  // display.
  HWND display = GetWindow(window, GW_CHILD);
  ASSERT_NE(display, nullptr);
  RECT r;
  ASSERT_TRUE(GetWindowRect(display, &r));
  // GetWindowRect answers in screen coordinates while M_ResizeVideo takes them relative to the
  // window, so the client area's screen origin is subtracted before comparing.
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  EXPECT_EQ(r.left - origin.x, 10);
  EXPECT_EQ(r.top - origin.y, 20);
  EXPECT_EQ(r.right - r.left, 640);
  EXPECT_EQ(r.bottom - r.top, 480);
  stop_(0);
  DestroyWindow(window);
}

TEST_F(PreviewExports, ShortcutsGoToTheReceiverWhileThereIsOne) {
  ASSERT_TRUE(InitWithDocumentCamera());
  HWND receiver = Popup(100, 100);
  HWND other = Popup(100, 100);
  // The focus sits on a window other than the receiver, so the keys are not addressed to the
  // receiver itself.
  SetFocus(other);
  ASSERT_EQ(setReceiver_(receiver), 1);
  shortcuts.clear();
  struct {
    UINT key;
    bool ctrl;
  } presses[] = {{'Q', true}, {'W', true}, {'E', true}, {'W', false}, {'E', false}};
  for (const auto& p : presses) w32::testing::PressKey(nullptr, p.key, p.ctrl);
  // Waits for the three expected messages, then handles what is still queued, so that an extra one
  // from the plain W or E would show up in the comparison.
  w32::testing::PumpUntil([] { return shortcuts.size() >= 3; }, 1000);
  w32::testing::PumpPending();
  // Ctrl with Q, W and E gives 0, 1 and 2; W and E without Ctrl add nothing.
  EXPECT_EQ(shortcuts, (std::vector<WPARAM>{0, 1, 2}));

  // The session's end takes the hook away.
  release_();
  shortcuts.clear();
  w32::testing::PressKey(nullptr, 'W', true);
  w32::testing::PumpPending();
  EXPECT_TRUE(shortcuts.empty());
  DestroyWindow(other);
  DestroyWindow(receiver);
}

TEST_F(PreviewExports, ReleaseDeletesOnlyThisProcesssTemporaryPictures) {
  ASSERT_TRUE(InitWithDocumentCamera());
  std::string folder = tmp_ + "/MVTemp";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder + "/kept").c_str(), 0755), 0);
  std::string pid = std::to_string(getpid());
  // The two picture names differ only in the process number, so the clean-up has to tell them
  // apart by that part.
  std::string ours = folder + "/BarcodeTmp20240102030405_" + pid + "_9.jpg";
  std::string theirs = folder + "/BarcodeTmp20240102030405_" + std::to_string(getpid() + 1) + "_9.jpg";
  std::string other = folder + "/notes.txt";
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before the release.
  for (const std::string& f : {ours, theirs, other}) std::ofstream(f) << "x";
  EXPECT_EQ(release_(), 1);
  struct stat st;
  // A non-zero stat means the file is gone; the other process's picture, the foreign file and the
  // subfolder must still be found.
  EXPECT_NE(stat(ours.c_str(), &st), 0);
  EXPECT_EQ(stat(theirs.c_str(), &st), 0);
  EXPECT_EQ(stat(other.c_str(), &st), 0);
  EXPECT_EQ(stat((folder + "/kept").c_str(), &st), 0);
}

}  // namespace

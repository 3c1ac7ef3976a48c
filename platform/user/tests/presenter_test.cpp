// The presenter interface: notices, the listed top-level windows, their
// composed pixels, input as the window system's own, and the modal elements
// a person answers through a presenter.
#include <w32/commdlg.h>
#include <w32/controls.h>
#include <w32/gdi.h>
#include <w32/path.h>
#include <w32/presenter.h>
#include <w32/shell.h>
#include <w32/sync.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace {

namespace wp = w32::present;
namespace wt = w32::testing;

// Windows made on the test thread are driven through the presenter functions, and what comes back
// is checked in RecordingPresenter, the Painted message list, the prompt journal or composed
// pixels. The fixture attaches its presenter before each test and detaches it before destroying
// the windows. A call that blocks on a person runs in std::async, while the test thread finds its
// window with WaitFor, sends mouse or key input, and pumps with Ready until the result is in. The
// test thread has to keep pumping, because the modal thread may send messages to the owner window
// living there.
class RecordingPresenter : public wp::Presenter {
 public:
  void TopLevelsChanged() override { ++topsChanged; }
  void Damaged(HWND top, const RECT& area) override {
    std::lock_guard<std::mutex> g(m);
    damage.push_back({top, area});
  }
  bool OpenDocument(HWND owner, const std::wstring& path) override {
    std::lock_guard<std::mutex> g(m);
    opened.push_back({owner, path});
    return takeDocuments;
  }
  // Atomic, so a test can read it without taking m, whichever thread the notice comes on.
  std::atomic<int> topsChanged{0};
  // Guards damage and opened; tests hold it too while they read them.
  std::mutex m;
  std::vector<std::pair<HWND, RECT>> damage;
  std::vector<std::pair<HWND, std::wstring>> opened;
  bool takeDocuments = true;
};

// A window class that paints its client area in one colour and keeps the
// messages it was sent.
struct Painted {
  // Shared by every window of the class and read at paint time, so a change shows only in later
  // paints. SetUp does not restore it, so a test that compares pixels sets it first.
  static COLORREF colour;
  // One list for all Painted windows, kept for the life of the process; SetUp empties it so a test
  // sees only its own messages.
  static std::vector<UINT>& Seen() {
    static std::vector<UINT> seen;
    return seen;
  }
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HBRUSH b = CreateSolidBrush(colour);
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc, &r, b);
      DeleteObject(b);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // A child button reports its press to the parent as WM_COMMAND, so one list tells a press on
    // the button from a press on the window itself.
    if (message == WM_LBUTTONDOWN || message == WM_COMMAND || message == WM_LBUTTONDBLCLK) Seen().push_back(message);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  static void Register() {
    // A class name can be registered only once in a process, while SetUp asks for it before every
    // test.
    static bool done = false;
    if (done) return;
    WNDCLASSW wc{};
    // Without this style the second press of a double click would arrive as another
    // WM_LBUTTONDOWN.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = L"PresenterTestPainted";
    RegisterClassW(&wc);
    done = true;
  }
};
COLORREF Painted::colour = RGB(200, 30, 40);

class PresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Painted::Register();
    Painted::Seen().clear();
    wt::ClearPromptScript();
    wt::ClearPromptJournal();
    wp::AttachPresenter(&presenter_);
  }
  void TearDown() override {
    // Detached first, so the destruction below sends no notices to this presenter.
    wp::DetachPresenter(&presenter_);
    // Destroying an owner also destroys the windows it owns. With a site and its owned window both
    // listed here, the second handle is already dead when the loop reaches it.
    for (HWND w : made_)
      if (IsWindow(w)) DestroyWindow(w);
    wt::PumpPending();
  }
  // Creates the window visible and remembers it for TearDown. Child windows need no entry in
  // made_, since they go with their parent.
  HWND TopLevel(DWORD style, int x, int y, int w, int h) {
    HWND hwnd = CreateWindowExW(0, L"PresenterTestPainted", L"Site", style | WS_VISIBLE, x, y, w, h, nullptr,
                                nullptr, nullptr, nullptr);
    made_.push_back(hwnd);
    return hwnd;
  }
  // A top-level window of `kind` that shows, looked for while another
  // thread runs its modal loop.
  static wp::TopLevel WaitFor(wp::WindowKind kind) {
    // 500 rounds of 10 ms give the other thread about five seconds to show its window.
    for (int i = 0; i < 500; ++i) {
      for (const auto& t : wp::TopLevelWindows())
        if (t.kind == kind && t.visible) return t;
      // The element's thread may be sending to this one's windows.
      wt::PumpUntil([] { return false; }, 10);
    }
    // Time ran out; callers assert on hwnd to notice it.
    return wp::TopLevel{};
  }
  // Whether the future is ready within `ms`, handling this thread's
  // messages meanwhile (the owner lives here).
  template <class F>
  static bool Ready(F& f, int ms = 5000) {
    // A zero wait only polls the future. Blocking on it instead would stop this thread's pumping,
    // and a modal call that needs an answer from its owner would never finish.
    return wt::PumpUntil([&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                         static_cast<DWORD>(ms));
  }
  // The centre of `child` in the window coordinates of `top`.
  static POINT CentreIn(HWND top, HWND child) {
    RECT t, c;
    GetWindowRect(top, &t);
    GetWindowRect(child, &c);
    // Both rectangles are in screen coordinates, so taking off the corner of `top` leaves window
    // coordinates, frame included. A child covering 10..90 by 10..40 of a window at the origin
    // gives (50, 25).
    return POINT{(c.left + c.right) / 2 - t.left, (c.top + c.bottom) / 2 - t.top};
  }
  // Sends a full move, press and release. The last click is forgotten first, so two calls in quick
  // succession stay two single clicks; a double click has to be sent by hand.
  static void Click(HWND top, POINT p, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) {
    wt::ForgetLastClick();
    wp::PresentMouse(top, WM_MOUSEMOVE, p.x, p.y);
    wp::PresentMouse(top, down, p.x, p.y);
    wp::PresentMouse(top, up, p.x, p.y);
  }

  RecordingPresenter presenter_;
  std::vector<HWND> made_;
};

TEST_F(PresenterTest, ListsTopLevelWindowsWithOwnersAndTellsOfChanges) {
  HWND site = TopLevel(WS_POPUP, 100, 50, 300, 200);
  // Created hidden, so that ShowWindow below is a change to be told of.
  HWND owned = CreateWindowExW(0, L"PresenterTestPainted", L"Owned", WS_POPUP | WS_CAPTION, 120, 70, 100, 80, site,
                               nullptr, nullptr, nullptr);
  made_.push_back(owned);
  // Creating the windows may already have raised the count, so only the rise from here on matters.
  int before = presenter_.topsChanged;
  ShowWindow(owned, SW_SHOW);
  EXPECT_GT(presenter_.topsChanged, before);
  // The loop checks a window only if it is listed; these flags make a missing one fail the test.
  bool sawSite = false, sawOwned = false;
  for (const auto& t : wp::TopLevelWindows()) {
    if (t.hwnd == site) {
      sawSite = true;
      EXPECT_EQ(t.rect.left, 100);
      EXPECT_EQ(t.rect.top, 50);
      // A window without an owner is its own root owner.
      EXPECT_EQ(t.rootOwner, site);
      EXPECT_EQ(t.threadId, GetCurrentThreadId());
    }
    if (t.hwnd == owned) {
      sawOwned = true;
      EXPECT_EQ(t.owner, site);
      EXPECT_EQ(t.rootOwner, site);
      EXPECT_TRUE(t.visible);
      EXPECT_EQ(t.title, L"Owned");
    }
  }
  EXPECT_TRUE(sawSite && sawOwned);
}

TEST_F(PresenterTest, PaintingDamagesTheTopLevelWindowAndComposesWithChildren) {
  HWND site = TopLevel(WS_POPUP, 0, 0, 200, 100);
  HWND child = CreateWindowExW(0, L"PresenterTestPainted", L"", WS_CHILD | WS_VISIBLE, 50, 20, 40, 30, site,
                               nullptr, nullptr, nullptr);
  // Set before the pump, because the pending paints pick up the colour when they run.
  Painted::colour = RGB(10, 200, 30);
  wt::PumpPending();
  {
    std::lock_guard<std::mutex> g(presenter_.m);
    bool childArea = false;
    // The child covers 50..90 by 20..50 of the site. One damaged rectangle must contain all of
    // that, but it may be larger.
    for (auto& d : presenter_.damage)
      if (d.first == site && d.second.left <= 50 && d.second.top <= 20 && d.second.right >= 90 && d.second.bottom >= 50)
        childArea = true;
    EXPECT_TRUE(childArea) << "the child's paint is damage of its top-level window";
  }
  w32::Image img;
  // The area is 100-40 by 60-10, hence an image of 60 by 50. Its pixel (15, 15) is window point
  // (55, 25), inside the child.
  ASSERT_TRUE(wp::ComposeWindow(site, RECT{40, 10, 100, 60}, &img));
  EXPECT_EQ(img.GetWidth(), 60);
  EXPECT_EQ(img.GetHeight(), 50);
  EXPECT_EQ(img.GetPixel(15, 15), RGB(10, 200, 30));
  // A window with a caption composes its frame above the client area.
  HWND framed = TopLevel(WS_OVERLAPPED | WS_CAPTION, 300, 300, 120, 90);
  wt::PumpPending();
  ASSERT_TRUE(wp::ComposeWindow(framed, RECT{0, 0, 120, 90}, &img));
  // y 60 lies in the client area and y 10 in the caption, which the window's own paint does not
  // reach.
  EXPECT_EQ(img.GetPixel(60, 60), RGB(10, 200, 30));
  EXPECT_NE(img.GetPixel(60, 10), RGB(10, 200, 30));
  EXPECT_FALSE(wp::ComposeWindow(child, RECT{0, 0, 10, 10}, &img)) << "only top-level windows compose";
}

TEST_F(PresenterTest, MouseReachesTheWindowUnderThePointerThroughStatics) {
  HWND site = TopLevel(WS_POPUP, 0, 0, 300, 200);
  HWND button = CreateWindowExW(0, L"Button", L"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 30, site,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
  CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 100, 100, 80, 60, site, nullptr, nullptr, nullptr);
  wt::PumpPending();
  // The middle of the button, which spans 10..90 by 10..40.
  Click(site, POINT{50, 25});
  wt::PumpPending();
  ASSERT_FALSE(Painted::Seen().empty());
  EXPECT_EQ(Painted::Seen().back(), static_cast<UINT>(WM_COMMAND)) << "the button was pressed";
  Painted::Seen().clear();
  // The middle of the static. Without SS_NOTIFY a static is transparent to hit testing, so the
  // press falls through to the site.
  Click(site, POINT{140, 130});
  wt::PumpPending();
  ASSERT_FALSE(Painted::Seen().empty()) << "a click on a static reaches its parent";
  EXPECT_EQ(Painted::Seen().front(), static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(GetActiveWindow(), site) << "a click activates the window";
  (void)button;
  // A disabled window takes no input.
  EnableWindow(site, FALSE);
  EXPECT_FALSE(wp::PresentMouse(site, WM_LBUTTONDOWN, 140, 130));
  EnableWindow(site, TRUE);
}

TEST_F(PresenterTest, AMessageBoxIsAnsweredByAClickAndItsOwnerWaitsDisabled) {
  HWND site = TopLevel(WS_POPUP, 0, 0, 640, 480);
  wt::PumpPending();
  // MessageBoxW returns only once it is answered, so it runs on its own thread and leaves this one
  // free to play the person.
  auto answer = std::async(std::launch::async, [site] {
    return MessageBoxW(site, L"该图片大小超过2M, 请确认是否转换为黑白图片", L"提示", MB_OKCANCEL);
  });
  wp::TopLevel box = WaitFor(wp::WindowKind::MessageBox);
  ASSERT_TRUE(box.hwnd);
  EXPECT_EQ(box.owner, site);
  EXPECT_TRUE(box.modal);
  EXPECT_EQ(box.title, L"提示");
  EXPECT_FALSE(IsWindowEnabled(site)) << "the owner waits for the answer";
  // Centred over its owner.
  EXPECT_NEAR((box.rect.left + box.rect.right) / 2, 320, 2);
  w32::Image img;
  ASSERT_TRUE(wp::ComposeWindow(box.hwnd, RECT{0, 0, 1000, 1000}, &img));
  HWND cancel = FindWindowExW(box.hwnd, nullptr, L"Button", L"取消");
  ASSERT_TRUE(cancel);
  Click(box.hwnd, CentreIn(box.hwnd, cancel));
  ASSERT_TRUE(Ready(answer));
  EXPECT_EQ(answer.get(), IDCANCEL);
  wt::PumpPending();
  EXPECT_TRUE(IsWindowEnabled(site));
  auto journal = wt::PromptJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].reply.answer, IDCANCEL);
  // The answer came from the click, and the journal tells it apart from a scripted one.
  EXPECT_FALSE(journal[0].reply.scripted);
}

TEST_F(PresenterTest, KeysAnswerAMessageBoxAndAScriptStillTakesThePrompt) {
  HWND site = TopLevel(WS_POPUP, 0, 0, 400, 300);
  auto answer = std::async(std::launch::async, [site] { return MessageBoxW(site, L"删除？", L"温馨提示", MB_OKCANCEL); });
  wp::TopLevel box = WaitFor(wp::WindowKind::MessageBox);
  ASSERT_TRUE(box.hwnd);
  // The key goes to the box and not to a button; with MB_OKCANCEL the first button, OK, is the
  // default.
  wp::PresentKey(box.hwnd, VK_RETURN, true);
  wp::PresentKey(box.hwnd, VK_RETURN, false);
  ASSERT_TRUE(Ready(answer));
  EXPECT_EQ(answer.get(), IDOK) << "Enter presses the default button";
  wt::ScriptPromptAnswer({L"MessageBox", L"", IDCANCEL, L""});
  // Called straight on the test thread: with an answer queued the call does not wait, so nobody
  // has to click.
  EXPECT_EQ(MessageBoxW(site, L"x", L"y", MB_OKCANCEL), IDCANCEL) << "a scripted answer needs no person";
}

TEST_F(PresenterTest, APopupMenuChoosesTheClickedItemAndIgnoresTheOpeningRelease) {
  HWND site = TopLevel(WS_POPUP, 0, 0, 400, 300);
  HMENU menu = CreatePopupMenu();
  // Both ids are above 32767 and would turn negative if cut to a signed 16-bit value; the check
  // for 32770 below would catch that.
  AppendMenuW(menu, MF_STRING, 32769, L"删除");
  AppendMenuW(menu, MF_STRING, 32770, L"查看");
  auto chosen = std::async(std::launch::async, [menu, site] {
    // TPM_RETURNCMD makes the call return the chosen id, or 0 for no choice, in place of a
    // WM_COMMAND to the site.
    return TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 80, 0, site, nullptr);
  });
  wp::TopLevel popup = WaitFor(wp::WindowKind::Menu);
  ASSERT_TRUE(popup.hwnd);
  EXPECT_EQ(popup.rect.left, 100);
  EXPECT_EQ(popup.rect.top, 80);
  // The release of the right click that opened it chooses nothing.
  wp::PresentMouse(popup.hwnd, WM_RBUTTONUP, 0, 0);
  // Still tracking after 50 ms, so the release was not taken as a choice.
  EXPECT_FALSE(Ready(chosen, 50));
  // 2 pixels above the rows, one whole row of 22 and half of the next: y 35 is the middle of the
  // second item.
  Click(popup.hwnd, POINT{30, 2 + 22 + 11});
  ASSERT_TRUE(Ready(chosen));
  EXPECT_EQ(chosen.get(), 32770);
  // A click elsewhere closes it without a choice.
  auto dismissed = std::async(std::launch::async, [menu, site] {
    return TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, site, nullptr);
  });
  popup = WaitFor(wp::WindowKind::Menu);
  ASSERT_TRUE(popup.hwnd);
  // The point counts from the popup's corner, not from the screen's.
  Click(popup.hwnd, POINT{300, 250});
  ASSERT_TRUE(Ready(dismissed));
  EXPECT_EQ(dismissed.get(), 0);
  // Both tracking calls have returned by now, so no thread still uses the menu.
  DestroyMenu(menu);
}

TEST_F(PresenterTest, TheOpenFileDialogListsTheEmulatedDrivesOnlyAndTakesTheFilesPicked) {
  namespace fs = std::filesystem;
  fs::create_directories(w32::ToHostPath(std::string("C:\\pick")));
  for (const char* name : {"a.jpg", "b.png", "c.exe"})
    std::ofstream(w32::ToHostPath(std::string("C:\\pick\\") + name)) << "x";
  HWND site = TopLevel(WS_POPUP, 0, 0, 800, 600);
  // Declared before the future that writes into it: if an assertion leaves the test early, the
  // future's destructor waits for the dialog call before the buffer goes.
  std::vector<wchar_t> buffer(4096, L'\0');
  auto picked = std::async(std::launch::async, [&] {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = site;
    ofn.lpstrFilter = L"Pictures\0*.jpg;*.png\0";
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.Flags = OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT;
    BOOL ok = GetOpenFileNameW(&ofn);
    // ofn is local to the lambda, so the offset is handed out beside the result.
    return std::make_pair(ok, ofn.nFileOffset);
  });
  wp::TopLevel dialog = WaitFor(wp::WindowKind::FileDialog);
  ASSERT_TRUE(dialog.hwnd);
  HWND drives = FindWindowExW(dialog.hwnd, nullptr, L"ListBox", nullptr);
  ASSERT_TRUE(drives);
  for (int i = 0; i < static_cast<int>(SendMessageW(drives, LB_GETCOUNT, 0, 0)); ++i) {
    wchar_t line[8] = {};
    SendMessageW(drives, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
    EXPECT_STRNE(line, L"Z:") << "the host's own tree is not offered";
  }
  // The dialog opens where the last one was left: start from drive C:,
  // the first line of the drive list.
  {
    RECT dialogRect, driveRect;
    GetWindowRect(dialog.hwnd, &dialogRect);
    GetWindowRect(drives, &driveRect);
    Click(dialog.hwnd, POINT{driveRect.left - dialogRect.left + 10, driveRect.top - dialogRect.top + 8});
    // The condition is never true, so this pumps for the full 50 ms while the dialog's thread
    // handles the click.
    wt::PumpUntil([] { return false; }, 50);
  }
  HWND list = FindWindowExW(dialog.hwnd, nullptr, L"W32FileDialogList", nullptr);
  ASSERT_TRUE(list);
  RECT t, l;
  GetWindowRect(dialog.hwnd, &t);
  GetWindowRect(list, &l);
  POINT origin{l.left - t.left + 1, l.top - t.top + 1};  // inside the list's border
  // C:\ lists the folder "pick" among others; find its row by the
  // listing order: folders sorted by name.
  std::vector<std::string> folders;
  for (auto& e : fs::directory_iterator(w32::DriveRoot('c')))
    if (e.is_directory() && e.path().filename().string()[0] != '.') folders.push_back(e.path().filename().string());
  // The comparison takes its strings by value, so lower-casing them leaves the listed names as
  // they are.
  std::sort(folders.begin(), folders.end(), [](std::string a, std::string b) {
    for (auto& c : a) c = static_cast<char>(tolower(c));
    for (auto& c : b) c = static_cast<char>(tolower(c));
    return a < b;
  });
  // Worked out from the drive itself, so other folders on it may shift the row without breaking
  // the test.
  int row = static_cast<int>(std::find(folders.begin(), folders.end(), "pick") - folders.begin());
  // Rows are 18 high and the click goes to the middle: row 0 at y 9, row 3 at y 63.
  POINT folder{origin.x + 20, origin.y + row * 18 + 9};
  wt::ForgetLastClick();
  // A double click, sent by hand because Click forgets the previous click each time. The press on
  // the drive list was forgotten just above, so it cannot pair with the first press here.
  wp::PresentMouse(dialog.hwnd, WM_LBUTTONDOWN, folder.x, folder.y);
  wp::PresentMouse(dialog.hwnd, WM_LBUTTONUP, folder.x, folder.y);
  wp::PresentMouse(dialog.hwnd, WM_LBUTTONDOWN, folder.x, folder.y);
  wp::PresentMouse(dialog.hwnd, WM_LBUTTONUP, folder.x, folder.y);
  wt::PumpUntil([] { return false; }, 100);
  // In C:\pick: "..", a.jpg, b.png (c.exe is filtered out).
  wt::ForgetLastClick();
  // ".." is row 0, so a.jpg is at y 27 and b.png at y 45.
  POINT a{origin.x + 20, origin.y + 1 * 18 + 9}, b{origin.x + 20, origin.y + 2 * 18 + 9};
  Click(dialog.hwnd, a);
  // Ctrl is held only around the second click, which then adds b.png to the selection where a
  // plain click would replace a.jpg.
  wp::PresentKey(dialog.hwnd, VK_CONTROL, true);
  wt::ForgetLastClick();
  Click(dialog.hwnd, b);
  wp::PresentKey(dialog.hwnd, VK_CONTROL, false);
  // Saves a picture of the dialog for a person to look at, only when the variable is set; no check
  // depends on it.
  if (getenv("PRESENTER_DUMP")) {
    w32::Image shot;
    wp::ComposeWindow(dialog.hwnd, RECT{0, 0, 2000, 2000}, &shot);
    shot.Save(L"/tmp/file_dialog.png");
  }
  HWND open = FindWindowExW(dialog.hwnd, nullptr, L"Button", L"打开");
  ASSERT_TRUE(open);
  wt::ForgetLastClick();
  Click(dialog.hwnd, CentreIn(dialog.hwnd, open));
  ASSERT_TRUE(Ready(picked));
  auto result = picked.get();
  ASSERT_TRUE(result.first);
  // In the multi-select form the folder ends at the first null, so this reads the folder alone.
  std::wstring folderPart(buffer.data());
  EXPECT_EQ(folderPart, L"C:\\pick");
  EXPECT_EQ(std::wstring(buffer.data() + result.second), L"a.jpg");
  // "a.jpg" and its null take 6 characters, which puts the next name 6 further on.
  EXPECT_EQ(std::wstring(buffer.data() + result.second + 6), L"b.png");
}

TEST_F(PresenterTest, OpeningADocumentGoesToThePresenter) {
  std::filesystem::create_directories(w32::ToHostPath(std::string("C:\\docs")));
  std::ofstream(w32::ToHostPath(std::string("C:\\docs\\p.jpg"))) << "x";
  HWND site = TopLevel(WS_POPUP, 0, 0, 100, 100);
  INT_PTR r = reinterpret_cast<INT_PTR>(ShellExecuteW(site, L"open", L"C:\\docs\\p.jpg", nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success with a value above 32; smaller values are error codes.
  EXPECT_GT(r, 32);
  std::lock_guard<std::mutex> g(presenter_.m);
  ASSERT_EQ(presenter_.opened.size(), 1u);
  EXPECT_EQ(presenter_.opened[0].first, site);
  EXPECT_EQ(presenter_.opened[0].second, L"C:\\docs\\p.jpg");
}

}  // namespace

// The open-file dialog as a window, for a person who sees it through a
// presenter. It lists the folders and files of the emulated drives only
// (C: and the other letters under the layer's root; never Z:, the host's
// own tree), files filtered by the caller's patterns, and hands back one
// file, or several with Ctrl held while clicking when the caller allows it.
#include "user/modal_windows.h"
#include "user/presenter_notice.h"

#include <w32/controls.h>
#include <w32/gdi.h>
#include <w32/path.h>
#include <w32/unicode.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <mutex>
#include <set>

namespace w32 {
namespace user {

namespace {

namespace fs = std::filesystem;

// Runs a modal file picker whose whole state sits in one DialogState on the caller's stack,
// reached by the window procedures through the dialog's user data. Entering a folder rebuilds the
// entry list, and clicks and keys then work on row indices into that list. Accepting or cancelling
// just sets a flag, which the modal loop polls; the chosen paths are read from the state
// afterwards. Paths are checked against the drive's real folder before they are listed, entered or
// taken from the name field.
constexpr int kPathId = 1001, kUpId = 1002, kDrivesId = 1003, kListId = 1004, kNameId = 1005;
constexpr int kRow = 18;

// The ".." row has both flags set, so code that skips folders skips it too.
struct Entry {
  std::wstring name;
  bool folder = false;
  bool up = false;  // ".."
};

struct DialogState {
  std::wstring folder;  // "C:\" or "C:\a\b"
  // Held in lower case; an empty list lets every file through.
  std::vector<std::wstring> patterns;
  bool multi = false;
  std::vector<Entry> entries;
  // Indices into entries, so they must be cleared whenever entries is rebuilt. The set's order
  // makes the chosen files come out in list order.
  std::set<int> selected;
  // The fixed end of a Shift range, or -1 when no row has been clicked since the folder was
  // filled.
  int anchor = -1;
  int scroll = 0;  // first visible row
  HWND window = nullptr, list = nullptr, path = nullptr, name = nullptr, drives = nullptr;
  bool ended = false;
  std::vector<std::wstring> chosen;
};

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// A star first tries to match nothing, then swallows one character and tries again. "*.txt" on
// "a.txt" swallows the "a" and then compares the rest literally. Case matters here, so callers
// lower both sides first.
bool Glob(const wchar_t* p, const wchar_t* s) {
  if (!*p) return !*s;
  if (*p == L'*') return Glob(p + 1, s) || (*s && Glob(p, s + 1));
  return *s && (*p == L'?' || *p == *s) && Glob(p + 1, s + 1);
}

bool MatchesFilter(const DialogState& st, const std::wstring& file) {
  if (st.patterns.empty()) return true;
  std::wstring lower = Lower(file);
  for (const auto& p : st.patterns)
    if (Glob(p.c_str(), lower.c_str())) return true;
  return false;
}

// The emulated drives: C: always, and every other letter whose folder is
// there under the layer's root.
std::vector<wchar_t> Drives() {
  std::vector<wchar_t> out;
  // The loop stops at y, which is what keeps Z: out of the drive list and, through OnAllowedDrive,
  // out of typed paths.
  for (char c = 'a'; c <= 'y'; ++c) {
    std::error_code ec;
    // DriveRoot makes the drive's folder; only C: is made for the asking.
    bool present = c == 'c' ? !DriveRoot(c).empty() : fs::is_directory(W32Root() + "/" + c, ec);
    if (present) out.push_back(static_cast<wchar_t>(std::towupper(c)));
  }
  return out;
}

bool OnAllowedDrive(const std::wstring& windowsPath) {
  if (windowsPath.size() < 2 || windowsPath[1] != L':') return false;
  wchar_t letter = static_cast<wchar_t>(std::towupper(windowsPath[0]));
  auto drives = Drives();
  return std::find(drives.begin(), drives.end(), letter) != drives.end();
}

// Whether the host path stays inside its drive's folder once links are
// followed.
bool StaysOnDrive(const std::wstring& windowsPath) {
  if (!OnAllowedDrive(windowsPath)) return false;
  std::error_code ec;
  fs::path root = fs::weakly_canonical(DriveRoot(static_cast<char>(std::towlower(windowsPath[0]))), ec);
  // The weak form also resolves a path whose last parts do not exist, so passing this check does
  // not prove that the file is there.
  fs::path real = fs::weakly_canonical(ToHostPath(windowsPath), ec);
  if (ec) return false;
  auto r = root.native(), p = real.native();
  // The slash after the prefix matters: with the root /r/c, a plain prefix test would also accept
  // /r/cd/x.
  return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

// The folder must not be empty, as its last character is read. A drive root already ends in a
// backslash and gets no second one.
std::wstring Join(const std::wstring& folder, const std::wstring& name) {
  return folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

std::wstring Parent(const std::wstring& folder) {
  if (folder.size() <= 3) return folder;
  size_t slash = folder.rfind(L'\\');
  return slash <= 2 ? folder.substr(0, 3) : folder.substr(0, slash);
}

void Fill(DialogState& st) {
  // Selection, anchor and scroll position all refer to the old rows, so they are reset together
  // with the entries.
  st.entries.clear();
  st.selected.clear();
  st.anchor = -1;
  st.scroll = 0;
  if (st.folder.size() > 3) st.entries.push_back(Entry{L"..", true, true});
  std::vector<Entry> folders, files;
  std::error_code ec;
  // An error while opening or stepping through the folder ends the loop, and the rows read so far
  // are still shown.
  for (fs::directory_iterator it(ToHostPath(st.folder), ec), end; !ec && it != end; it.increment(ec)) {
    std::wstring name = Utf8ToWide(it->path().filename().string());
    if (name.empty() || name[0] == L'.') continue;
    std::wstring full = Join(st.folder, name);
    if (!StaysOnDrive(full)) continue;  // a link that leads off the drive
    std::error_code e2;
    // Folders bypass the filter, so the user can walk through them whatever the patterns are.
    if (it->is_directory(e2))
      folders.push_back(Entry{name, true, false});
    else if (it->is_regular_file(e2) && MatchesFilter(st, name))
      files.push_back(Entry{name, false, false});
  }
  auto byName = [](const Entry& a, const Entry& b) { return Lower(a.name) < Lower(b.name); };
  std::sort(folders.begin(), folders.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  st.entries.insert(st.entries.end(), folders.begin(), folders.end());
  st.entries.insert(st.entries.end(), files.begin(), files.end());
  if (st.path) SetWindowTextW(st.path, st.folder.c_str());
  if (st.name) SetWindowTextW(st.name, L"");
  if (st.list) InvalidateRect(st.list, nullptr, TRUE);
}

void Enter(DialogState& st, const std::wstring& folder) {
  // A refused folder leaves the current listing and selection as they were.
  if (!StaysOnDrive(folder)) return;
  // A typed "D:" becomes "D:\", the root form that Join and Parent work with.
  st.folder = folder.size() == 2 ? folder + L"\\" : folder;
  Fill(st);
}

void ShowSelectionInName(DialogState& st) {
  std::wstring text;
  int files = 0;
  for (int i : st.selected)
    if (!st.entries[static_cast<size_t>(i)].folder) ++files;
  for (int i : st.selected) {
    const Entry& e = st.entries[static_cast<size_t>(i)];
    if (e.folder) continue;
    if (!text.empty()) text += L" ";
    // Quotes appear once two or more files are selected: one file shows as a b.txt, two as "a
    // b.txt" "c.txt". Accept takes selected files from the row indices and does not parse this
    // text back.
    text += files > 1 ? L"\"" + e.name + L"\"" : e.name;
  }
  SetWindowTextW(st.name, text.c_str());
}

// OK: the selected files, else the typed name (a folder is entered).
void Accept(DialogState& st) {
  std::vector<std::wstring> paths;
  for (int i : st.selected) {
    const Entry& e = st.entries[static_cast<size_t>(i)];
    if (!e.folder) paths.push_back(Join(st.folder, e.name));
  }
  if (paths.empty()) {
    int len = GetWindowTextLengthW(st.name);
    // The extra character holds the null that GetWindowTextW writes; the resize below removes it
    // again.
    std::wstring typed(static_cast<size_t>(len) + 1, L'\0');
    GetWindowTextW(st.name, &typed[0], len + 1);
    typed.resize(static_cast<size_t>(len));
    if (typed.empty()) return;
    // With C:\a open, "b.txt" means C:\a\b.txt, while "D:\x" is taken as it stands.
    std::wstring full = typed.size() > 1 && typed[1] == L':' ? typed : Join(st.folder, typed);
    if (!StaysOnDrive(full)) return;
    std::error_code ec;
    if (fs::is_directory(ToHostPath(full), ec)) {
      Enter(st, full);
      return;
    }
    // A name that is not an existing file leaves the dialog open with nothing chosen.
    if (!fs::is_regular_file(ToHostPath(full), ec)) return;
    paths.push_back(full);
  }
  // At least one path exists by now, so the resize can only shorten the list.
  if (!st.multi) paths.resize(1);
  st.chosen = paths;
  st.ended = true;
}

int VisibleRows(HWND list) {
  RECT r;
  GetClientRect(list, &r);
  // Partly visible rows do not count: a client height of 250 holds 13 rows of 18. The minimum of 1
  // keeps painting and scrolling working in a very low window.
  return std::max<int>(1, r.bottom / kRow);
}

void PaintList(HWND hwnd, DialogState& st) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  int rows = VisibleRows(hwnd);
  for (int i = st.scroll; i < static_cast<int>(st.entries.size()) && i < st.scroll + rows; ++i) {
    const Entry& e = st.entries[static_cast<size_t>(i)];
    RECT r{0, (i - st.scroll) * kRow, client.right, (i - st.scroll + 1) * kRow};
    bool sel = st.selected.count(i) != 0;
    if (sel) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_WINDOWTEXT));
    std::wstring label = e.up ? L"[..] 上一级" : e.folder ? L"[" + e.name + L"]" : e.name;
    RECT text{r.left + 4, r.top, r.right - 4, r.bottom};
    DrawTextW(dc, label.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  }
  // The old font goes back before EndPaint, which deletes the context.
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

void ScrollTo(HWND hwnd, DialogState& st, int first) {
  // With 20 entries and 13 visible rows the last allowed first row is 7; a list that fits entirely
  // stays at 0.
  int most = std::max(0, static_cast<int>(st.entries.size()) - VisibleRows(hwnd));
  first = std::max(0, std::min(first, most));
  if (first == st.scroll) return;
  st.scroll = first;
  InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The list keeps no state of its own and borrows its parent's, so it must be a direct child of
  // the dialog.
  auto* st = reinterpret_cast<DialogState*>(GetWindowLongPtrW(GetParent(hwnd), GWLP_USERDATA));
  if (!st) return DefWindowProcW(hwnd, message, wParam, lParam);
  // This is worked out for every message but used just by the two button cases, where lParam
  // really holds a position.
  int row = st->scroll + GET_Y_LPARAM(lParam) / kRow;
  bool onRow = row >= 0 && row < static_cast<int>(st->entries.size());
  switch (message) {
    case WM_PAINT: PaintList(hwnd, *st); return 0;
    // PaintList fills the whole client area itself, so reporting the background as erased avoids
    // painting it twice.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      if (!onRow) return 0;
      if (st->multi && (wParam & MK_CONTROL)) {
        // Erasing returns 0 when the row was not selected, which turns this into a toggle.
        if (!st->selected.erase(row)) st->selected.insert(row);
      } else if (st->multi && (wParam & MK_SHIFT) && st->anchor >= 0) {
        st->selected.clear();
        for (int i = std::min(row, st->anchor); i <= std::max(row, st->anchor); ++i) st->selected.insert(i);
      } else {
        st->selected = {row};
      }
      // A Shift click keeps the anchor: with the anchor at 2, a click on 5 selects 2 to 5, and a
      // following one on 0 selects 0 to 2.
      if (!(wParam & MK_SHIFT)) st->anchor = row;
      ShowSelectionInName(*st);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (!onRow) return 0;
      if (st->entries[static_cast<size_t>(row)].folder) {
        // Copied because Enter refills entries, which would leave a reference dangling.
        const Entry e = st->entries[static_cast<size_t>(row)];
        Enter(*st, e.up ? Parent(st->folder) : Join(st->folder, e.name));
      } else {
        // A double click reduces the selection to this row, so Accept returns one file even in
        // multi-select mode.
        st->selected = {row};
        Accept(*st);
      }
      return 0;
    case WM_MOUSEWHEEL:
      // One wheel notch moves three rows. The division comes first, so a delta smaller than a
      // notch moves nothing.
      ScrollTo(hwnd, *st, st->scroll - GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
      return 0;
    case WM_KEYDOWN: {
      int n = static_cast<int>(st->entries.size());
      if (!n || (wParam != VK_UP && wParam != VK_DOWN)) return 0;
      // Movement starts from the topmost selected row. With none selected, -1 makes Down land on
      // row 0, and the clamp below brings Up there too.
      int at = st->selected.empty() ? -1 : *st->selected.begin();
      at = std::max(0, std::min(n - 1, at + (wParam == VK_UP ? -1 : 1)));
      st->selected = {at};
      st->anchor = at;
      if (at < st->scroll) ScrollTo(hwnd, *st, at);
      // Scrolls just far enough to make the row the last visible one: row 13 with 13 visible rows
      // gives a first row of 1.
      if (at >= st->scroll + VisibleRows(hwnd)) ScrollTo(hwnd, *st, at - VisibleRows(hwnd) + 1);
      ShowSelectionInName(*st);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

const wchar_t kListClass[] = L"W32FileDialogList";

LRESULT CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* st = reinterpret_cast<DialogState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!st) return DefWindowProcW(hwnd, message, wParam, lParam);
  switch (message) {
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK: Accept(*st); break;
        case IDCANCEL: st->ended = true; break;
        case kUpId: Enter(*st, Parent(st->folder)); break;
        case kDrivesId:
          if (HIWORD(wParam) == LBN_SELCHANGE) {
            int sel = static_cast<int>(SendMessageW(st->drives, LB_GETCURSEL, 0, 0));
            // The selected index is looked up in a fresh list, so this relies on Drives giving the
            // same letters in the same order as when the list box was filled.
            auto drives = Drives();
            if (sel >= 0 && sel < static_cast<int>(drives.size()))
              Enter(*st, std::wstring(1, drives[static_cast<size_t>(sel)]) + L":\\");
          }
          break;
        default: break;
      }
      return 0;
    // The window is not destroyed here; the flag lets the modal loop end in the ordinary way with
    // nothing chosen.
    case WM_CLOSE: st->ended = true; return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

std::vector<std::wstring> Patterns(const std::wstring& filter) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (start < filter.size()) {
    size_t semi = filter.find(L';', start);
    std::wstring p = filter.substr(start, semi == std::wstring::npos ? std::wstring::npos : semi - start);
    while (!p.empty() && p.front() == L' ') p.erase(p.begin());
    // "*.*" is dropped because Glob would demand a dot in the name. As the sole pattern it leaves
    // an empty list, which also admits a file called README. "*.TXT; *.doc" gives "*.txt" and
    // "*.doc".
    if (!p.empty() && p != L"*.*") out.push_back(Lower(p));
    if (semi == std::wstring::npos) break;
    start = semi + 1;
  }
  return out;
}

// One value for the whole process, empty until a dialog first ends with a choice.
std::wstring& LastFolder() {
  static std::wstring folder;
  return folder;
}

}  // namespace

std::vector<std::wstring> RunOpenFileWindow(HWND owner, const std::wstring& title, const std::wstring& filter,
                                            bool multi) {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    // Without CS_DBLCLKS the list would get no WM_LBUTTONDBLCLK, and double clicks could not open
    // anything.
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = ListProc;
    wc.lpszClassName = kListClass;
    RegisterClassW(&wc);
  });
  DialogState st;
  st.patterns = Patterns(filter);
  st.multi = multi;
  // The remembered folder is checked again, since a link or drive may have changed since the last
  // dialog.
  st.folder = !LastFolder().empty() && StaysOnDrive(LastFolder()) ? LastFolder() : L"C:\\";
  HWND dialog = CreateModalWindow(title.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 560, 372, owner,
                                  DialogProc, &st);
  if (!dialog) return {};
  st.window = dialog;
  AddControl(dialog, L"Static", L"查找范围：", SS_LEFT, 10, 14, 70, 18, -1);
  st.path = AddControl(dialog, L"Static", L"", SS_LEFT, 85, 14, 370, 18, kPathId);
  AddControl(dialog, L"Button", L"向上", BS_PUSHBUTTON | WS_TABSTOP, 470, 8, 80, 24, kUpId);
  st.drives = AddControl(dialog, L"ListBox", L"", LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 10, 40, 70, 250, kDrivesId);
  auto drives = Drives();
  for (wchar_t d : drives) SendMessageW(st.drives, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>((std::wstring(1, d) + L":").c_str()));
  st.list = AddControl(dialog, kListClass, L"", WS_BORDER | WS_TABSTOP, 90, 40, 460, 250, kListId);
  AddControl(dialog, L"Static", L"文件名：", SS_LEFT, 10, 306, 75, 18, -1);
  st.name = AddControl(dialog, L"Edit", L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 90, 302, 370, 24, kNameId);
  AddControl(dialog, L"Static", L"文件类型：", SS_LEFT, 10, 340, 75, 18, -1);
  AddControl(dialog, L"Static", filter.c_str(), SS_LEFT, 90, 340, 370, 18, -1);
  AddControl(dialog, L"Button", L"打开", BS_DEFPUSHBUTTON | WS_TABSTOP, 470, 300, 80, 26, IDOK);
  AddControl(dialog, L"Button", L"取消", BS_PUSHBUTTON | WS_TABSTOP, 470, 334, 80, 26, IDCANCEL);
  // Filling waits until the controls exist, because Fill writes the folder into the path label and
  // repaints the list.
  Fill(st);
  CentreOver(dialog, owner);
  auto keys = [&](const MSG& msg) {
    if (!IsKeyDownIn(msg, dialog)) return false;
    if (msg.wParam == VK_RETURN) {
      Accept(st);
      return true;
    }
    if (msg.wParam == VK_ESCAPE) {
      st.ended = true;
      return true;
    }
    return false;
  };
  RunModalWindow(dialog, owner, present::WindowKind::FileDialog, st.list, [&] { return st.ended; }, keys);
  // A cancelled dialog does not change the remembered folder, even if the user browsed elsewhere.
  if (!st.chosen.empty()) LastFolder() = st.folder;
  return st.chosen;
}

}  // namespace user
}  // namespace w32

// A message box as a window, for a person who sees it through a presenter:
// its text, one button per answer, Enter for the default button and Escape
// for Cancel.
#include "user/modal_windows.h"
#include "user/presenter_notice.h"

#include <w32/controls.h>
#include <w32/gdi.h>

#include <algorithm>

namespace w32 {
namespace user {

namespace {

// Builds a message box from a list of button ids, runs it modally and returns the id that was
// chosen. RunMessageBoxWindow sizes the window from the measured text and the button row, adds the
// controls, then hands an end test and a key handler to RunModalWindow. Clicks and the title bar's
// close arrive in BoxProc, keys in the handler, and both write to one BoxState on the stack of
// RunMessageBoxWindow, whose ended flag the end test reads.
constexpr int kButtonWidth = 80, kButtonHeight = 26, kGap = 10, kMargin = 16;

const wchar_t* Label(int id) {
  switch (id) {
    case IDOK: return L"确定";
    case IDCANCEL: return L"取消";
    case IDABORT: return L"中止";
    case IDRETRY: return L"重试";
    case IDIGNORE: return L"忽略";
    case IDYES: return L"是";
    case IDNO: return L"否";
    case IDTRYAGAIN: return L"重试";
    case IDCONTINUE: return L"继续";
    default: return L"?";
  }
}

struct BoxState {
  bool ended = false;
  int answer = 0;
  int closeAnswer = IDCANCEL;  // the title bar's close and Escape
};

LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      // The high word is the notification code and the low word the control id, which is the
      // answer itself because each button is created with its answer as id.
      if (state && HIWORD(wParam) == BN_CLICKED) {
        state->answer = LOWORD(wParam);
        state->ended = true;
      }
      return 0;
    case WM_CLOSE:
      if (state) {
        state->answer = state->closeAnswer;
        state->ended = true;
      }
      return 0;
    default: return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// The text's size in the dialog font, wrapped at `maxWidth`.
SIZE MeasureText(const std::wstring& text, int maxWidth) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 0, maxWidth, 0};
  // DT_CALCRECT draws nothing and only adjusts r, so its bottom of 0 becomes the height of the
  // wrapped text.
  DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_LEFT);
  // The earlier font goes back in before the DC is deleted, as GDI expects.
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

// The list must hold at least one button: the default is looked up by index and focus moves modulo
// the number of buttons.
int RunMessageBoxWindow(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style,
                        const std::vector<int>& buttons) {
  BoxState state;
  bool hasCancel = std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end();
  // Without Cancel, a lone button is also the close answer, so closing an OK-only box gives IDOK.
  // Several buttons without Cancel, such as Yes and No, give 0.
  state.closeAnswer = hasCancel ? IDCANCEL : buttons.size() == 1 ? buttons.front() : 0;
  // MB_DEFBUTTON2 is 0x100, which shifts down to index 1. An index beyond the list falls back to
  // the first button.
  size_t defIndex = (style & MB_DEFMASK) >> 8;
  if (defIndex >= buttons.size()) defIndex = 0;

  SIZE t = MeasureText(text, 360);
  const int n = static_cast<int>(buttons.size());
  const int buttonsWidth = n * kButtonWidth + (n - 1) * kGap;
  // Two buttons take 2 * 80 + 10 = 170, or 202 with margins, so with short text the minimum of 220
  // wins and the row starts at x = 25.
  const int width = std::max({static_cast<int>(t.cx) + 2 * kMargin, buttonsWidth + 2 * kMargin, 220});
  const int height = kMargin + std::max<int>(t.cy, 16) + kMargin + kButtonHeight + kMargin;
  HWND box = CreateModalWindow(caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, width, height, owner,
                               BoxProc, &state);
  if (!box) return state.closeAnswer;
  AddControl(box, L"Static", text.c_str(), SS_LEFT, kMargin, kMargin, width - 2 * kMargin,
             std::max<int>(t.cy, 16), -1);
  std::vector<HWND> pushes;
  int x = (width - buttonsWidth) / 2, y = height - kMargin - kButtonHeight;
  for (int i = 0; i < n; ++i) {
    DWORD kind = static_cast<size_t>(i) == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    pushes.push_back(AddControl(box, L"Button", Label(buttons[static_cast<size_t>(i)]), kind | WS_TABSTOP, x,
                                y, kButtonWidth, kButtonHeight, buttons[static_cast<size_t>(i)]));
    x += kButtonWidth + kGap;
  }
  CentreOver(box, owner);
  auto keys = [&](const MSG& msg) {
    if (!IsKeyDownIn(msg, box)) return false;
    switch (msg.wParam) {
      case VK_RETURN:
      case VK_SPACE: {
        HWND focus = GetFocus();
        // Enter and Space answer with the focused control's id; if the focus is not directly
        // inside the box, the default button answers.
        int id = focus && GetParent(focus) == box ? GetDlgCtrlID(focus) : buttons[defIndex];
        state.answer = id;
        state.ended = true;
        return true;
      }
      case VK_ESCAPE:
        // With a close answer of 0 Escape does not end the box, yet the key is still consumed.
        if (state.closeAnswer) {
          state.answer = state.closeAnswer;
          state.ended = true;
        }
        return true;
      case VK_TAB:
      case VK_LEFT:
      case VK_RIGHT: {
        HWND focus = GetFocus();
        auto it = std::find(pushes.begin(), pushes.end(), focus);
        size_t at = it == pushes.end() ? defIndex : static_cast<size_t>(it - pushes.begin());
        bool back = msg.wParam == VK_LEFT || (msg.wParam == VK_TAB && (GetKeyState(VK_SHIFT) & 0x8000));
        // Adding size - 1 steps back without going below zero: with three buttons, index 0 moves
        // to (0 + 2) % 3 = 2.
        at = (at + (back ? pushes.size() - 1 : 1)) % pushes.size();
        SetFocus(pushes[at]);
        return true;
      }
      default: return false;
    }
  };
  RunModalWindow(box, owner, present::WindowKind::MessageBox, pushes[defIndex], [&] { return state.ended; },
                 keys);
  return state.ended ? state.answer : state.closeAnswer;
}

}  // namespace user
}  // namespace w32

// Headless windows and messages of the platform layer (user32).
//
// Windows live in memory only: a 1920x1080 virtual screen at 96 DPI, no
// display. Each thread that touches the window system gets one message
// queue; windows belong to the thread that created them and their window
// procedures run on that thread. Messages sent from another thread wait in
// the owner's queue until it pumps (GetMessage, PeekMessage, or a
// SendMessage of its own), and the sender handles messages sent to its own
// windows while it waits, so two threads that send to each other never
// deadlock.
//
// Modal prompts (MessageBox, menus, dialog boxes, the file dialog) are
// answered by the responder (scripted answers from tests, else the default
// button) and written to its journal, at once; while a presenter is
// attached (<w32/presenter.h>) they are real windows a person answers
// instead, unless a scripted answer matches. Tests inject mouse and key
// input through <w32/testing/ui.h>.
#pragma once

#include <w32/types.h>

#include <string>

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
using HOOKPROC = LRESULT (*)(int, WPARAM, LPARAM);
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
using COLORREF = DWORD;
using PBYTE = BYTE*;
using PDWORD_PTR = DWORD_PTR*;
using LPTSTR_ATOM = wchar_t*;

// The step through DWORD stops sign extension. MAKELONG(0, 0x8000) is a negative LONG; widened
// directly to 64 bits it would become 0xFFFFFFFF80000000, while through DWORD it stays 0x80000000.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// The cast to short restores the sign. With the mouse captured, x can lie left of the client area:
// -5 travels as 0xFFFB, which LOWORD alone would read as 65531.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
// Signed as well: one notch towards the user arrives as 0xFF88 in the high word and must read as
// -120.
#define GET_WHEEL_DELTA_WPARAM(wp) (static_cast<short>(HIWORD(wp)))
#define GET_KEYSTATE_WPARAM(wp) (LOWORD(wp))
// A name parameter can carry a 16-bit id in place of a string pointer. Test with this before
// reading the characters: 32512 >> 16 is 0, so IDC_ARROW is an id and has no text behind it.
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTATOM(i) (reinterpret_cast<LPTSTR_ATOM>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))

// ---------------------------------------------------------------- messages
#define WM_NULL 0x0000
// Sent while CreateWindowEx is still running, after WM_NCCREATE. Answering -1 here, or FALSE to
// WM_NCCREATE, makes the creation fail and the caller receives null.
#define WM_CREATE 0x0001
// The children still exist at this point. WM_NCDESTROY follows as the window's last message, which
// makes that one the place to drop per-window state.
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// Generated from the invalid area instead of being stored in the queue. A handler that leaves the
// area invalid gets the message again, so it has to validate, normally through BeginPaint and
// EndPaint.
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// Ends a message loop by making GetMessage return 0. It belongs to the thread, not to a window, so
// no window procedure sees it.
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
// lParam points to a record of the sender that starts with the control's handle, id and code. The
// pointer is good during the call, so this message is sent, not posted.
#define WM_NOTIFY 0x004E
#define WM_GETICON 0x007F
#define WM_SETICON 0x0080
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// Equal to WM_KEYDOWN on purpose: the FIRST and LAST names are bounds for the filter arguments of
// GetMessage and PeekMessage, not messages of their own.
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_SYSDEADCHAR 0x0107
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_ENTERIDLE 0x0121
// The answer is a brush handle, not a handled flag; CDialogEx hands this choice to OnCtlColor.
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Its lParam holds screen coordinates, unlike the button and move messages, which carry client
// coordinates. Convert with ScreenToClient before hit testing.
#define WM_MOUSEWHEEL 0x020A
#define WM_MOUSEHWHEEL 0x020E
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_CAPTURECHANGED 0x0215
#define WM_MOVING 0x0216
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_MOUSEHOVER 0x02A1
#define WM_MOUSELEAVE 0x02A3
#define WM_PRINT 0x0317
#define WM_PRINTCLIENT 0x0318
// Application messages start here. The range from WM_USER up to 0x7FFF belongs to the window class
// that receives it, so the same number there can mean different things to two controls.
#define WM_APP 0x8000
#define WM_USER 0x0400

// WM_SIZE wParam.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// Mouse key flags in the wParam of mouse messages.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010
#define WHEEL_DELTA 120

// WM_ACTIVATE wParam.
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// WM_NCHITTEST results.
#define HTERROR (-2)
// Tells the system to look for another window of the same thread underneath, which lets a child
// pass mouse input to what it covers.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTBORDER 18

// ------------------------------------------------------------------ styles
#define WS_OVERLAPPED 0x00000000u
// WS_OVERLAPPED is 0 and cannot be tested as a bit. A window is top-level when WS_CHILD is absent.
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_MINIMIZE 0x20000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_MAXIMIZE 0x01000000u
// Two bits, WS_BORDER and WS_DLGFRAME: 0x00800000 | 0x00400000. Test with (style & WS_CAPTION) ==
// WS_CAPTION, since a nonzero result alone also matches a window that has just a border.
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_DLGFRAME 0x00400000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_THICKFRAME 0x00040000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
// Shares its bit with WS_GROUP, as WS_MAXIMIZEBOX does with WS_TABSTOP. On a child control the bit
// is about keyboard navigation, on a framed top-level window about the caption buttons, so read it
// together with WS_CHILD.
#define WS_MINIMIZEBOX 0x00020000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_SIZEBOX WS_THICKFRAME
#define WS_CHILDWINDOW WS_CHILD
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_ACCEPTFILES 0x00000010u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u
#define WS_EX_APPWINDOW 0x00040000u
#define WS_EX_LAYERED 0x00080000u
#define WS_EX_NOACTIVATE 0x08000000u

// Class styles.
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
// Without this style the second press of a double click arrives as another WM_LBUTTONDOWN.
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_CLASSDC 0x0040u
#define CS_PARENTDC 0x0080u
#define CS_NOCLOSE 0x0200u
#define CS_SAVEBITS 0x0800u
#define CS_GLOBALCLASS 0x4000u

// Static control styles and messages.
#define SS_LEFT 0x00000000u
// The low values are numbers of a kind, not flags to combine: SS_CENTER | SS_RIGHT is 3, which is
// SS_ICON. From SS_NOTIFY upward they are independent bits.
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
#define SS_ICON 0x00000003u
#define SS_BLACKRECT 0x00000004u
#define SS_WHITERECT 0x00000006u
#define SS_BITMAP 0x0000000Eu
#define SS_NOTIFY 0x00000100u
#define SS_CENTERIMAGE 0x00000200u
#define SS_SUNKEN 0x00001000u
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
// Answers with the image it replaces, which CStatic::SetBitmap passes on so that the caller can
// release the old one.
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

// The smallest int, chosen from outside the useful coordinate range, so that 0 and negative
// positions remain valid requests.
#define CW_USEDEFAULT (static_cast<int>(0x80000000u))
#define HWND_DESKTOP (static_cast<HWND>(nullptr))
// Given as the parent, it creates a message-only window, which has no place on the screen and is
// not found by enumerating top-level windows.
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))
// Same null value as HWND_DESKTOP; the parameter decides the meaning. As insertAfter in
// SetWindowPos null means the top of the z-order, so a caller that passes null without
// SWP_NOZORDER raises the window.
#define HWND_TOP (static_cast<HWND>(nullptr))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))
#define HWND_BROADCAST (reinterpret_cast<HWND>(static_cast<intptr_t>(0xffff)))

// ShowWindow commands.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos flags.
#define SWP_NOSIZE 0x0001u
// The NO flags switch off parts of a call that otherwise does everything. To resize in place, pass
// SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, or x, y, the z-order and the activation change too.
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
// Needed after changing frame styles through SetWindowLongPtr: it forces WM_NCCALCSIZE, and until
// then the client area keeps the size computed for the old frame.
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOCOPYBITS 0x0100u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOSENDCHANGING 0x0400u
#define SWP_NOCLIENTSIZE 0x0800u
#define SWP_NOCLIENTMOVE 0x1000u
#define SWP_DEFERERASE 0x2000u
#define SWP_ASYNCWINDOWPOS 0x4000u
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER

// Window data indexes.
#define GWL_WNDPROC (-4)
// Predefined slots are negative because indexes from 0 upward are byte offsets into the extra
// window bytes reserved by cbWndExtra.
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
// The GWLP_ slots hold pointer-sized values. Use them with the LongPtr calls; the LONG versions
// carry 32 bits and would cut an address in half.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_USERDATA (-21)
#define GWLP_ID (-12)
#define GCL_STYLE (-26)
#define GCLP_WNDPROC (-24)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HBRBACKGROUND (-10)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)

// GetWindow relations.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// Gives the true parent, while GetParent can also answer with the owner of a popup.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// Paint and redraw.
#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
// Paints before RedrawWindow returns, where RDW_INVALIDATE by itself leaves the painting to a
// later WM_PAINT.
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u
#define RDW_NOFRAME 0x0800u

// ------------------------------------------------------------------ queues
#define PM_NOREMOVE 0x0000u
// Takes the message out of the queue. WM_PAINT is the exception: it goes away when its area is
// validated, so a loop that peeks without painting keeps finding it.
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_RAWINPUT 0x0400u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
// The groups nest: QS_MOUSE is 0x0006, QS_INPUT 0x0407, QS_ALLEVENTS 0x04BF and QS_ALLINPUT
// 0x04FF. The last step adds just QS_SENDMESSAGE, so a wait on QS_ALLEVENTS is not woken by a
// message sent from another thread.
#define QS_INPUT (QS_MOUSE | QS_KEY | QS_RAWINPUT)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)
// The QS_ filter rides in the high word of PeekMessage's remove argument, next to the PM_ bits in
// the low word: QS_INPUT << 16 is 0x04070000.
#define PM_QS_INPUT (QS_INPUT << 16)
#define PM_QS_POSTMESSAGE ((QS_POSTMESSAGE | QS_HOTKEY | QS_TIMER) << 16)
#define PM_QS_PAINT (QS_PAINT << 16)
#define PM_QS_SENDMESSAGE (QS_SENDMESSAGE << 16)
#define MWMO_WAITALL 0x0001u
#define MWMO_ALERTABLE 0x0002u
// Makes the wait return for input already in the queue. Without it, messages that an earlier peek
// has seen but left there do not count as new, and the wait can sleep on them.
#define MWMO_INPUTAVAILABLE 0x0004u

#define SMTO_NORMAL 0x0000u
#define SMTO_BLOCK 0x0001u
#define SMTO_ABORTIFHUNG 0x0002u
#define SMTO_NOTIMEOUTIFNOTHUNG 0x0008u
#define SMTO_ERRORONEXIT 0x0020u

#define ISMEX_NOSEND 0x00000000u
#define ISMEX_SEND 0x00000001u
#define ISMEX_NOTIFY 0x00000002u
#define ISMEX_CALLBACK 0x00000004u
// Combined with ISMEX_SEND once ReplyMessage has been called. A sender is still blocked when
// (value & (ISMEX_REPLIED | ISMEX_SEND)) == ISMEX_SEND.
#define ISMEX_REPLIED 0x00000008u

// Bounds of SetTimer's elapse time in milliseconds: 10 at the low end, about 24.8 days at the high
// end.
#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

// ------------------------------------------------------------------- hooks
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_MOUSE 7
#define WH_KEYBOARD_LL 13
#define WH_MOUSE_LL 14
// The code for which a hook may act. A hook called with a negative code has to hand the call to
// CallNextHookEx untouched.
#define HC_ACTION 0
#define LLKHF_EXTENDED 0x00000001u
#define LLKHF_INJECTED 0x00000010u
#define LLKHF_ALTDOWN 0x00000020u
// Tells a release from a press in the flags of KBDLLHOOKSTRUCT. It is a separate bit from
// LLKHF_ALTDOWN, so releasing a key while Alt is held sets both: 0xA0.
#define LLKHF_UP 0x00000080u
#define LLMHF_INJECTED 0x00000001u

// ------------------------------------------------------------ virtual keys
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
// 0x04, not 0x03, because VK_CANCEL sits between the mouse buttons; do not compute a button's code
// by counting up.
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key. Letters and digits have no names here, since their codes are the ASCII values of
// 'A' to 'Z' and '0' to '9'.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
// Function keys are consecutive, so Fn is VK_F1 + n - 1: F12 is 0x70 + 11 = 0x7B.
#define VK_F12 0x7B
#define VK_F24 0x87
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// Key messages carry the plain VK_SHIFT, VK_CONTROL and VK_MENU; the sided codes are for state
// queries and low-level hooks. Code comparing wParam with VK_LSHIFT would miss the key.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
// The character on an OEM key depends on the keyboard layout, so take text from WM_CHAR and not
// from these codes.
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2

// ----------------------------------------------------------------- cursors
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
// The same number as IDC_ARROW. Cursor and icon ids are separate sets, so LoadCursor or LoadIcon
// decides which one 32512 selects.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_ERROR MAKEINTRESOURCEW(32513)
#define IDI_HAND IDI_ERROR
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_WARNING MAKEINTRESOURCEW(32515)
#define IDI_EXCLAMATION IDI_WARNING
#define IDI_INFORMATION MAKEINTRESOURCEW(32516)
#define IDI_ASTERISK IDI_INFORMATION
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)

// ---------------------------------------------------------- system metrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CMOUSEBUTTONS 43
#define SM_MOUSEWHEELPRESENT 75
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_REMOTESESSION 0x1000
#define SPI_GETWORKAREA 0x0030
#define SPI_GETWHEELSCROLLLINES 0x0068
#define USER_DEFAULT_SCREEN_DPI 96

// ------------------------------------------------------------ message box
#define MB_OK 0x00000000u
// The type is a number in the low four bits, not a set of flags: MB_OKCANCEL | MB_ABORTRETRYIGNORE
// would be 3, MB_YESNOCANCEL. Take it out with MB_TYPEMASK.
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
// Also a number within its field, equal to MB_ICONHAND | MB_ICONQUESTION, so compare the masked
// field instead of testing single bits.
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
// Isolates the default button. For MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, which is 0x124, it
// leaves 0x100, the second button, and that is No.
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u
// Answers start at 1, which leaves 0 free for a message box that could not be shown.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

// System colours (GetSysColor, class backgrounds as COLOR_xxx + 1).
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
// COLOR_SCROLLBAR has index 0, which is why a class background is stored as index + 1: without the
// offset it would look like a null brush. COLOR_WINDOW is therefore stored as 6.
#define COLOR_DESKTOP 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_WINDOWTEXT 8
#define COLOR_BTNFACE 15
#define COLOR_3DFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNHIGHLIGHT 20

// ---------------------------------------------------------------- records
struct MSG {
  // Null for a message posted to the thread itself. DispatchMessage has no procedure to call for
  // such a message, so the loop must handle it before dispatching.
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  // Milliseconds in 32 bits, which wrap after about 49.7 days; compare two times by unsigned
  // subtraction.
  DWORD time;
  // The cursor position in screen coordinates, whatever the message carries in lParam.
  POINT pt;
};
using LPMSG = MSG*;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  // Either a brush or a colour index + 1 cast to HBRUSH. With null, nothing erases the background
  // and the window has to paint its whole area itself.
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
struct WNDCLASSW {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
};
struct WNDCLASSEXA {
  // Set to sizeof(WNDCLASSEXW) or sizeof(WNDCLASSEXA) before the call, as it tells the callee
  // which record it was given.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

struct CREATESTRUCTA {
  // The last argument of CreateWindowEx, unchanged. WM_NCCREATE and WM_CREATE receive this record
  // through lParam, so an object pointer passed here reaches the window procedure before creation
  // returns.
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  // Height comes before width and y before x, the reverse of the CreateWindowEx arguments; fill or
  // read these by name, not by position.
  int cy;
  int cx;
  int y;
  int x;
  // Signed, unlike the WS_ constants: a WS_POPUP window has the top bit set and reads as negative,
  // so convert to DWORD before comparing.
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};
using LPCREATESTRUCTW = CREATESTRUCTW*;
using LPCREATESTRUCTA = CREATESTRUCTA*;

// Carried by WM_WINDOWPOSCHANGING, where the handler may edit the fields to alter the move, and by
// WM_WINDOWPOSCHANGED, where it reports the outcome. Check flags first: with SWP_NOSIZE set, cx
// and cy mean nothing.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

struct PAINTSTRUCT {
  HDC hdc;
  // Nonzero when the background was not erased and the painter has to do it.
  BOOL fErase;
  // The part to repaint, in client coordinates. Drawing outside it is clipped away.
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
using LPPAINTSTRUCT = PAINTSTRUCT*;

// Passed by pointer in a hook's lParam and good during that call; copy what is needed later.
struct KBDLLHOOKSTRUCT {
  DWORD vkCode;
  DWORD scanCode;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};
struct MSLLHOOKSTRUCT {
  POINT pt;
  // For a wheel event the high word is the signed delta; plain moves do not use it.
  DWORD mouseData;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

// Arrives with the system's defaults filled in, so a WM_GETMINMAXINFO handler changes just the
// limits it cares about. Sizes here are for the whole window, so add the frame with
// AdjustWindowRectEx to enforce a minimum client size.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

extern "C" {

// Window classes. Local classes are looked up by name and module instance,
// then global (CS_GLOBALCLASS) and built-in classes ("Static"); a name
// registered by one module only is also found under another instance.
W32API ATOM RegisterClassA(const WNDCLASSA* cls);
W32API ATOM RegisterClassW(const WNDCLASSW* cls);
W32API ATOM RegisterClassExA(const WNDCLASSEXA* cls);
// Returns 0 on failure, for example when the module has already registered the name.
W32API ATOM RegisterClassExW(const WNDCLASSEXW* cls);
W32API BOOL UnregisterClassA(LPCSTR name, HINSTANCE instance);
W32API BOOL UnregisterClassW(LPCWSTR name, HINSTANCE instance);
W32API BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR name, WNDCLASSW* cls);
W32API BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR name, WNDCLASSEXW* cls);
W32API BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, WNDCLASSA* cls);
W32API int GetClassNameW(HWND hwnd, LPWSTR buffer, int count);
W32API int GetClassNameA(HWND hwnd, LPSTR buffer, int count);
W32API ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
W32API ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);

// Windows.
W32API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
// The window procedure runs inside this call, before the caller has stored the handle; use the
// handle the procedure receives. For a child window the menu argument is its control id cast to
// HMENU, the id that GetDlgItem later looks up.
W32API HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
// To be called on the thread that owns the window; another thread can post WM_CLOSE instead. The
// children are destroyed with it.
W32API BOOL DestroyWindow(HWND hwnd);
// A snapshot: a window of another thread can be gone by the next statement.
W32API BOOL IsWindow(HWND hwnd);
W32API BOOL IsWindowUnicode(HWND hwnd);
W32API HWND GetParent(HWND hwnd);
W32API HWND SetParent(HWND child, HWND newParent);
W32API HWND GetAncestor(HWND hwnd, UINT flags);
W32API HWND GetWindow(HWND hwnd, UINT relation);
W32API HWND GetTopWindow(HWND hwnd);
W32API BOOL IsChild(HWND parent, HWND hwnd);
W32API HWND GetDesktopWindow();
// Searches the direct children, not the children of those.
W32API HWND GetDlgItem(HWND dialog, int id);
W32API int GetDlgCtrlID(HWND hwnd);
// Goes down through nested children too. The callback returns FALSE to stop early.
W32API BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param);
W32API BOOL EnumWindows(WNDENUMPROC proc, LPARAM param);
W32API BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM param);
W32API HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);
W32API HWND FindWindowA(LPCSTR className, LPCSTR windowName);
W32API HWND FindWindowExW(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName);
W32API DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
W32API HWND WindowFromPoint(POINT point);
W32API HWND ChildWindowFromPoint(HWND parent, POINT point);

// Returns whether the window was visible before, not whether the call succeeded.
W32API BOOL ShowWindow(HWND hwnd, int command);
// Needs WS_VISIBLE on the window and its parents. A window completely covered by others still
// counts as visible.
W32API BOOL IsWindowVisible(HWND hwnd);
W32API BOOL IsIconic(HWND hwnd);
W32API BOOL IsZoomed(HWND hwnd);
// Returns nonzero when the window was disabled before the call, so 0 is the normal answer for one
// that was enabled.
W32API BOOL EnableWindow(HWND hwnd, BOOL enable);
W32API BOOL IsWindowEnabled(HWND hwnd);

W32API BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
W32API BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
W32API int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count);
W32API int GetWindowTextA(HWND hwnd, LPSTR buffer, int count);
// The length leaves out the terminator while the count given to GetWindowText includes it, so
// reserve one more: a title of 5 characters needs a count of 6.
W32API int GetWindowTextLengthW(HWND hwnd);
W32API int GetWindowTextLengthA(HWND hwnd);

W32API LONG_PTR GetWindowLongPtrW(HWND hwnd, int index);
W32API LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
// Returns the old value. When GWLP_WNDPROC is replaced, keep that value, since the new procedure
// has to forward to it what it does not handle. Because 0 can be a valid old value, it does not
// prove failure.
W32API LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value);
W32API LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
W32API LONG GetWindowLongW(HWND hwnd, int index);
W32API LONG GetWindowLongA(HWND hwnd, int index);
W32API LONG SetWindowLongW(HWND hwnd, int index, LONG value);
W32API LONG SetWindowLongA(HWND hwnd, int index, LONG value);
// The window stores the handle without owning what it refers to. Remove the property and release
// the data before the window is gone.
W32API BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data);
W32API HANDLE GetPropW(HWND hwnd, LPCWSTR name);
W32API HANDLE RemovePropW(HWND hwnd, LPCWSTR name);

W32API LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
W32API LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a saved procedure for subclassing. Go through this rather than calling the pointer,
// because a stored procedure value need not be a plain function address.
W32API LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam);
W32API LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                               LPARAM lParam);

// Position and size. Top-level windows are placed in screen coordinates,
// child windows in their parent's client coordinates.
W32API BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
W32API BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
W32API BOOL GetWindowRect(HWND hwnd, LPRECT rect);
// Left and top come back as 0, so right and bottom are the size. GetWindowRect answers in screen
// coordinates with the frame included.
W32API BOOL GetClientRect(HWND hwnd, LPRECT rect);
W32API BOOL ClientToScreen(HWND hwnd, LPPOINT point);
W32API BOOL ScreenToClient(HWND hwnd, LPPOINT point);
// Null stands for the screen on either side. A rectangle converts in one call as two points with
// count 2.
W32API int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
W32API BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
// Turns a wanted client rectangle into the window rectangle around it. Left and top can go
// negative, so pass the differences to CreateWindowEx as width and height.
W32API BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
W32API BOOL BringWindowToTop(HWND hwnd);

// Rectangles.
W32API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
W32API BOOL SetRectEmpty(LPRECT rect);
W32API BOOL CopyRect(LPRECT dst, const RECT* src);
W32API BOOL OffsetRect(LPRECT rect, int dx, int dy);
W32API BOOL InflateRect(LPRECT rect, int dx, int dy);
// Touching edges do not overlap: 0 to 10 and 10 to 20 share no pixel, so the result is FALSE with
// an empty dst.
W32API BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
W32API BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
W32API BOOL EqualRect(const RECT* a, const RECT* b);
W32API BOOL IsRectEmpty(const RECT* rect);
// Includes the left and top edges and leaves out right and bottom, so neighbouring rectangles do
// not both claim a point.
W32API BOOL PtInRect(const RECT* rect, POINT point);

// Messages.
W32API LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
W32API LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns 0 on timeout or failure and puts the window's own answer in result, so an answer of 0
// stays distinguishable. After a timeout the receiver may still handle the message; do not hand it
// pointers to stack data.
W32API LRESULT SendMessageTimeoutW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT flags, UINT timeout, PDWORD_PTR result);
W32API LRESULT SendMessageTimeoutA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT flags, UINT timeout, PDWORD_PTR result);
W32API BOOL SendNotifyMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled. Memory that lParam points to has to outlive the call, and
// the receiver must be the one to free it when the post succeeds.
W32API BOOL PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
W32API BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Has no window, so a nested loop that just dispatches loses it. It also fails when the target
// thread has no queue yet.
W32API BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
W32API BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
W32API void PostQuitMessage(int exitCode);
// Returns 0 for WM_QUIT and -1 on error, so loop while the result is greater than 0; a plain truth
// test would treat the error as a message.
W32API BOOL GetMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
W32API BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Returns whether a message was found. WM_QUIT counts as one, so a peek loop has to check for it
// itself.
W32API BOOL PeekMessageW(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
W32API BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Posts WM_CHAR for a key press, so call it before DispatchMessage; without it text input gets no
// characters.
W32API BOOL TranslateMessage(const MSG* msg);
W32API LRESULT DispatchMessageW(const MSG* msg);
W32API LRESULT DispatchMessageA(const MSG* msg);
W32API BOOL WaitMessage();
// Returns count, added to the base value 0, when the queue woke it: with 2 handles, 0 and 1 name a
// handle and 2 means pump messages. Drain the queue then, because messages already seen do not
// wake the next wait.
W32API DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD milliseconds, DWORD wakeMask);
W32API DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                         DWORD wakeMask, DWORD flags);
W32API DWORD GetQueueStatus(UINT flags);
W32API BOOL GetInputState();
W32API BOOL InSendMessage();
W32API DWORD InSendMessageEx(LPVOID reserved);
// Releases the sender early with this result. What the procedure returns afterwards no longer
// reaches it.
W32API BOOL ReplyMessage(LRESULT result);
W32API LONG GetMessageTime();
W32API DWORD GetMessagePos();
W32API UINT RegisterWindowMessageW(LPCWSTR name);
W32API UINT RegisterWindowMessageA(LPCSTR name);
W32API BOOL IsHungAppWindow(HWND hwnd);

// Painting. A window's client area is a surface in memory; WM_PAINT comes
// for a visible window with an invalid area once the queue has nothing
// else to deliver.
W32API BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
W32API BOOL ValidateRect(HWND hwnd, const RECT* rect);
W32API BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Calls the window procedure with WM_PAINT directly, ahead of the queued messages, and does
// nothing when no area is invalid.
W32API BOOL UpdateWindow(HWND hwnd);
W32API BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// Validates the invalid area and supplies a DC clipped to it. Pair it with EndPaint on each path,
// including one that draws nothing.
W32API HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
W32API BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

// Timers.
W32API UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
// A WM_TIMER already in the queue is not withdrawn, so the handler can run once more after this.
W32API BOOL KillTimer(HWND hwnd, UINT_PTR id);

// Input state.
W32API HWND SetCapture(HWND hwnd);
W32API BOOL ReleaseCapture();
W32API HWND GetCapture();
W32API HWND SetFocus(HWND hwnd);
W32API HWND GetFocus();
W32API HWND SetActiveWindow(HWND hwnd);
W32API HWND GetActiveWindow();
W32API BOOL SetForegroundWindow(HWND hwnd);
W32API HWND GetForegroundWindow();
// Reflects the keyboard as of the message being handled, while GetAsyncKeyState reads it now. A
// negative result means down; the low bit is the toggle of keys such as Caps Lock.
W32API SHORT GetKeyState(int virtualKey);
W32API SHORT GetAsyncKeyState(int virtualKey);
W32API BOOL GetKeyboardState(PBYTE state);
W32API UINT MapVirtualKeyW(UINT code, UINT mapType);
W32API BOOL GetCursorPos(LPPOINT point);
W32API BOOL SetCursorPos(int x, int y);
W32API HCURSOR SetCursor(HCURSOR cursor);
W32API HCURSOR GetCursor();
// Moves a counter instead of setting a state: two hides need two shows.
W32API int ShowCursor(BOOL show);
W32API HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name);
W32API HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
W32API HICON LoadIconW(HINSTANCE instance, LPCWSTR name);
W32API HICON LoadIconA(HINSTANCE instance, LPCSTR name);
W32API BOOL DestroyCursor(HCURSOR cursor);
W32API BOOL DestroyIcon(HICON icon);
W32API UINT GetDoubleClickTime();

// Hooks: low-level keyboard and mouse hooks run on the thread that
// installed them, while it pumps messages.
W32API HHOOK SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE module, DWORD threadId);
W32API HHOOK SetWindowsHookExA(int id, HOOKPROC proc, HINSTANCE module, DWORD threadId);
W32API BOOL UnhookWindowsHookEx(HHOOK hook);
// Return its result unless the event is to be swallowed, which a low-level hook does by returning
// nonzero; skipping the call keeps the event from the hooks installed earlier.
W32API LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// Metrics of the virtual screen.
W32API int GetSystemMetrics(int index);
W32API BOOL SystemParametersInfoW(UINT action, UINT param, PVOID value, UINT winIni);
W32API DWORD GetSysColor(int index);
W32API UINT GetDpiForWindow(HWND hwnd);
W32API UINT GetDpiForSystem();

// Modal prompts: through the presenter when one is attached, else
// answered by the responder.
W32API int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
W32API int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
W32API int MessageBoxExW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type, WORD language);
W32API BOOL MessageBeep(UINT type);

}  // extern "C"

namespace w32 {

// A modal prompt as the responder sees it: message boxes here, file
// dialogs, PIN dialogs, property pages and menus in other areas.
struct PromptRequest {
  // Compared with ScriptedAnswer::kind, so a prompt that changes this string no longer matches
  // scripts written for the old one.
  std::wstring kind;     // "MessageBox", "FileOpen", ...
  HWND owner = nullptr;
  std::wstring caption;
  std::wstring text;
  UINT style = 0;         // MB_ flags for message boxes
  // Becomes the reply when no script matches. For a message box DefaultMessageBoxAnswer derives it
  // from style: MB_YESNO with MB_DEFBUTTON2 gives IDNO, 7.
  int defaultAnswer = 0;  // what an unattended user gets
  std::wstring defaultText;
};

// Read answer first: text has a meaning just for the kinds of prompt that return text.
struct PromptReply {
  int answer = 0;
  std::wstring text;      // for prompts that answer with text (a path)
  bool scripted = false;  // from a test's script rather than the default
};

// Answers a modal prompt at once, without blocking: the first scripted
// answer that matches it, else its default. Every prompt is journalled.
W32API PromptReply AskResponder(const PromptRequest& request);

// The answer a message box of this style gives without a script: its
// default button.
W32API int DefaultMessageBoxAnswer(UINT style);

}  // namespace w32

#ifdef UNICODE
// The replacement is textual and reaches members as well: with UNICODE defined,
// CWnd::GetWindowText is declared as GetWindowTextW, otherwise as GetWindowTextA. A caller
// therefore has to be built with the same setting as the code that defines the member.
#define RegisterClass RegisterClassW
#define RegisterClassEx RegisterClassExW
#define UnregisterClass UnregisterClassW
#define CreateWindowEx CreateWindowExW
#define SendMessage SendMessageW
#define PostMessage PostMessageW
#define GetMessage GetMessageW
#define PeekMessage PeekMessageW
#define DispatchMessage DispatchMessageW
#define DefWindowProc DefWindowProcW
#define CallWindowProc CallWindowProcW
#define SetWindowLongPtr SetWindowLongPtrW
#define GetWindowLongPtr GetWindowLongPtrW
#define SetWindowText SetWindowTextW
#define GetWindowText GetWindowTextW
#define MessageBox MessageBoxW
#define LoadCursor LoadCursorW
#define LoadIcon LoadIconW
#define SetWindowsHookEx SetWindowsHookExW
#define FindWindow FindWindowW
#define PostThreadMessage PostThreadMessageW
#define SendMessageTimeout SendMessageTimeoutW
#else
#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define CreateWindowEx CreateWindowExA
#define SendMessage SendMessageA
#define PostMessage PostMessageA
#define GetMessage GetMessageA
#define PeekMessage PeekMessageA
#define DispatchMessage DispatchMessageA
#define DefWindowProc DefWindowProcA
#define CallWindowProc CallWindowProcA
#define SetWindowLongPtr SetWindowLongPtrA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define MessageBox MessageBoxA
#define LoadCursor LoadCursorA
#define LoadIcon LoadIconA
#define SetWindowsHookEx SetWindowsHookExA
#define FindWindow FindWindowA
#define PostThreadMessage PostThreadMessageA
#define SendMessageTimeout SendMessageTimeoutA
#endif

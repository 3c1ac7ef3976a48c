// Dialogs and the common controls of the headless window system: dialogs
// built from templates written in code, check boxes, list boxes, the list
// view and image lists. The controls are windows like any other: they keep
// their state behind their window handle, draw into their surface on
// WM_PAINT and tell their parent of user actions through WM_COMMAND and
// WM_NOTIFY.
//
// A dialog hands the notifications its controls send (WM_COMMAND,
// WM_NOTIFY, WM_DRAWITEM, WM_MEASUREITEM, WM_CTLCOLOR*) first back to the
// control that sent them, as OCM_ + message; a nonzero answer there ends
// the matter, else the dialog procedure gets the message.
#pragma once

#include <w32/gdi.h>
#include <w32/imaging.h>
#include <w32/types.h>
#include <w32/user.h>

#include <string>
#include <vector>

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CONTEXTMENU 0x007B

// Reflected notifications, as a dialog hands them back to their control.
#define OCM__BASE (WM_USER + 0x1c00)
#define OCM_COMMAND (OCM__BASE + WM_COMMAND)
#define OCM_NOTIFY (OCM__BASE + WM_NOTIFY)
#define OCM_DRAWITEM (OCM__BASE + WM_DRAWITEM)
#define OCM_MEASUREITEM (OCM__BASE + WM_MEASUREITEM)
#define OCM_CTLCOLORBTN (OCM__BASE + WM_CTLCOLORBTN)
#define OCM_CTLCOLORSTATIC (OCM__BASE + WM_CTLCOLORSTATIC)
#define OCM_CTLCOLORLISTBOX (OCM__BASE + WM_CTLCOLORLISTBOX)

// Dialog window data.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 32
#define WC_DIALOG L"#32770"
#define DS_SETFONT 0x40u
#define DS_CONTROL 0x0400u
#define DS_MODALFRAME 0x80u
#define DS_CENTER 0x0800u
#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#endif

// ----------------------------------------------------------------- buttons
#define BS_PUSHBUTTON 0x0000u
#define BS_DEFPUSHBUTTON 0x0001u
#define BS_CHECKBOX 0x0002u
#define BS_AUTOCHECKBOX 0x0003u
#define BS_TYPEMASK 0x000Fu
#define BS_OWNERDRAW 0x000Bu
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_CLICK 0x00F5
#define BN_CLICKED 0
#ifndef BST_UNCHECKED
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#endif

// -------------------------------------------------------------- edit boxes
#define WC_EDITW L"Edit"
#define ES_LEFT 0x0000u
#define ES_PASSWORD 0x0020u
#define ES_AUTOHSCROLL 0x0080u
#define EM_SETLIMITTEXT 0x00C5
#define EM_LIMITTEXT EM_SETLIMITTEXT
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_GETLIMITTEXT 0x00D5
#define EN_CHANGE 0x0300
#define EN_MAXTEXT 0x0501
#ifndef DLGC_WANTCHARS
#define DLGC_HASSETSEL 0x0008
#define DLGC_WANTCHARS 0x0080
#endif

// --------------------------------------------------------------- list boxes
#define LBS_NOTIFY 0x0001u
#define LBS_OWNERDRAWFIXED 0x0010u
#define LBS_OWNERDRAWVARIABLE 0x0020u
#define LBS_HASSTRINGS 0x0040u
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_ITEMFROMPOINT 0x01A9
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#ifndef LB_ERR
#define LB_ERR (-1)
#endif

// Owner draw.
#define ODT_LISTBOX 2
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODS_SELECTED 0x0001u
#define ODS_DISABLED 0x0004u

struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

// ------------------------------------------------------------ notifications
struct NMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
};
using LPNMHDR = NMHDR*;

#define NM_CLICK (0u - 2u)
#define NM_DBLCLK (0u - 3u)
#define NM_RCLICK (0u - 5u)
#define NM_CUSTOMDRAW (0u - 12u)
#define LVN_ITEMCHANGED (0u - 101u)

#define CDDS_PREPAINT 0x00000001u
#define CDDS_POSTPAINT 0x00000002u
#define CDDS_ITEM 0x00010000u
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDRF_DODEFAULT 0x00000000u
#define CDRF_NEWFONT 0x00000002u
#define CDRF_SKIPDEFAULT 0x00000004u
#define CDRF_NOTIFYITEMDRAW 0x00000020u

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
};

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
using LPNMLISTVIEW = NMLISTVIEW*;
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};

// ---------------------------------------------------------------- list view
#define WC_LISTVIEWW L"SysListView32"
#define LVS_ICON 0x0000u
#define LVS_SINGLESEL 0x0004u
#define LVS_SHOWSELALWAYS 0x0008u
#define LVS_EX_CHECKBOXES 0x00000004u
#define LVSIL_NORMAL 0
#define LVIF_TEXT 0x0001u
#define LVIF_IMAGE 0x0002u
#define LVIF_PARAM 0x0004u
#define LVIF_STATE 0x0008u
#define LVIS_FOCUSED 0x0001u
#define LVIS_SELECTED 0x0002u
#define LVIS_STATEIMAGEMASK 0xF000u
#define INDEXTOSTATEIMAGEMASK(i) (static_cast<UINT>(i) << 12)
#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVHT_NOWHERE 0x0001u
#define LVHT_ONITEMICON 0x0002u
#define LVHT_ONITEMLABEL 0x0004u
#define LVHT_ONITEMSTATEICON 0x0008u
#define LVNI_ALL 0x0000u
#define LVNI_SELECTED 0x0002u

#define LVM_FIRST 0x1000
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
#define LVM_GETITEMW (LVM_FIRST + 75)
#define LVM_SETITEMW (LVM_FIRST + 76)
#define LVM_INSERTITEMW (LVM_FIRST + 77)
#define LVM_GETITEMTEXTW (LVM_FIRST + 115)
#define LVM_SETITEMTEXTW (LVM_FIRST + 116)

struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

// -------------------------------------------------------------- image lists
#define ILC_MASK 0x0001u
#define ILC_COLOR32 0x0020u
struct ImageListData;
using HIMAGELIST = ImageListData*;

// ------------------------------------------------------------------- menus
#define MF_STRING 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_SEPARATOR 0x0800u
#define TPM_LEFTALIGN 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

extern "C" {

// Popup menus. TrackPopupMenu never blocks: the responder answers the
// "PopupMenu" prompt (its text: the item texts, one a line) with the
// command chosen, 0 when the menu is dismissed (the default). The command
// of an enabled item is posted to `owner` as WM_COMMAND, or returned with
// TPM_RETURNCMD.
W32API HMENU CreatePopupMenu();
W32API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
W32API BOOL DestroyMenu(HMENU menu);
W32API BOOL IsMenu(HMENU menu);
W32API int GetMenuItemCount(HMENU menu);
W32API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                           const RECT* rect);

// Dialogs.
W32API LRESULT DefDlgProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
W32API LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam,
                                   LPARAM lParam);
W32API BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
W32API UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int count);
W32API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
W32API UINT IsDlgButtonChecked(HWND dialog, int id);
W32API BOOL MapDialogRect(HWND dialog, LPRECT rect);
W32API LONG GetDialogBaseUnits();
W32API BOOL EndDialog(HWND dialog, INT_PTR result);

// Image lists: fixed-size 32-bit pictures; an added picture is drawn over
// white, fitted to the list's size when it differs.
W32API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
W32API BOOL ImageList_Destroy(HIMAGELIST list);
W32API int ImageList_GetImageCount(HIMAGELIST list);
// Grows or shrinks the list; new pictures are white.
W32API BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count);
W32API BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
W32API BOOL ImageList_Remove(HIMAGELIST list, int index);  // -1: all

}  // extern "C"

namespace w32 {

// One control of a dialog template: its class, id, text, style and
// rectangle in dialog units.
struct DialogItem {
  std::wstring className;
  int id = 0;
  std::wstring text;
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD exStyle = 0;
};

// A dialog template written in code. Dialog units follow the font: "MS
// Shell Dlg" of 8 points makes a horizontal unit of 6/4 and a vertical
// unit of 13/8 pixels.
struct DialogTemplate {
  std::wstring caption;
  DWORD style = WS_CHILD | DS_CONTROL;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  std::wstring font = L"MS Shell Dlg";
  int pointSize = 8;
  std::vector<DialogItem> items;
};

// Creates the modeless dialog and its controls, then sends WM_INITDIALOG
// with `param`; a WS_VISIBLE dialog is shown after that. Null (with the
// last error set) when the dialog or one of its controls cannot be made.
W32API HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& dialogTemplate,
                                     HWND parent, DLGPROC proc, LPARAM param);

// Runs the dialog modally. With a presenter attached (<w32/presenter.h>)
// it shows over its owner until the person ends it (Enter and Escape press
// IDOK and IDCANCEL). Otherwise, as far as a headless desktop can: the dialog is
// made hidden from the template, WM_INITDIALOG runs, then the responder
// answers the "Dialog" prompt (its caption: the template's). The answer's
// text is typed into the focused edit box (else the first edit box), then
// the answer is pressed as a button (WM_COMMAND, BN_CLICKED); the default
// answer is IDCANCEL. Returns what the dialog procedure handed to EndDialog
// (IDCANCEL when it did not end), or -1 when the dialog cannot be made.
// DS_CENTER centres the dialog on the screen.
W32API INT_PTR DialogBoxFromTemplate(HINSTANCE instance, const DialogTemplate& dialogTemplate,
                                     HWND owner, DLGPROC proc, LPARAM param);

// An image list's picture (null for a bad index); Add and Replace copy.
W32API const Image* ImageListPicture(HIMAGELIST list, int index);
W32API int ImageListAdd(HIMAGELIST list, const Image& picture);
W32API BOOL ImageListReplace(HIMAGELIST list, int index, const Image& picture);

}  // namespace w32

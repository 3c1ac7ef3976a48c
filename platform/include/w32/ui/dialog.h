// CDialogEx: a modeless dialog made from a template written in code. The
// object handles the dialog's messages through virtual members; control
// notifications reach the control first (reflection, see CWnd), then
// OnCommand or OnNotify here.
#pragma once

#include <w32/controls.h>
#include <w32/ui/wnd.h>

namespace w32 {
namespace ui {

class W32API CDialogEx : public CWnd {
 public:
  ~CDialogEx() override;

  // Creates the dialog as a child of `parent` (a popup when `parent` is
  // null); WM_INITDIALOG calls OnInitDialog before Create returns.
  BOOL Create(const DialogTemplate& dialogTemplate, HWND parent);

  virtual BOOL OnInitDialog() { return TRUE; }
  // WM_COMMAND: TRUE when handled.
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // WM_NOTIFY: TRUE when handled, with the answer in `result`.
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  // WM_CTLCOLOR*: the brush to paint `control` with, null for the default.
  virtual HBRUSH OnCtlColor(HDC dc, HWND control, UINT message);
  virtual BOOL OnDrawItem(int id, LPDRAWITEMSTRUCT item);
  virtual BOOL OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);
  // Any other message: TRUE when handled, with the answer in `result`.
  virtual BOOL OnDialogMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

 private:
  static INT_PTR DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR HandleDialogMessage(UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace ui
}  // namespace w32

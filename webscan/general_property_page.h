// The "General" property page of the kit's controls (dialog 200, no
// controls): it shows and changes no property. Opened by a control's verb
// "Properties" as a modal page that the responder answers; the prompt
// names the page by its ProgID.
#pragma once

#include <w32/ui/dialog.h>

namespace velmora {

class GeneralPropertyPage : public w32::ui::CDialogEx {
 public:
  explicit GeneralPropertyPage(const wchar_t* progId) : progId_(progId) {}
  static w32::DialogTemplate Template();
  // Makes the page under `owner`, lets the user answer it (IDOK unless
  // scripted) and closes it again; the answer, or -1 when the page could
  // not be made.
  INT_PTR DoModal(HWND owner);

 private:
  const wchar_t* progId_;
};

}  // namespace velmora

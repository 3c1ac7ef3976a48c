// CVelmoraScannerPropPage: the control's "General" property page. It shows
// and changes no property; its class is registered beside the control, and
// the control's verb "Properties" opens it as a modal page, answered by the
// responder.
#pragma once

#include <w32/controls.h>
#include <w32/ui/dialog.h>

#include <string>

namespace velmora {

extern const wchar_t kPropPageClassKey[];
extern const wchar_t kPropPageProgId[];

// Registers the page class (its name and in-process server); S_OK or the
// registry's failure as an HRESULT.
long RegisterPropertyPage(const std::wstring& modulePath);
long UnregisterPropertyPage();

class CVelmoraScannerPropPage : public w32::ui::CDialogEx {
 public:
  // Dialog 200 with caption "General" and no controls.
  static w32::DialogTemplate Template();
  // Makes the page under `owner`, lets the user answer it (the responder's
  // "PropertyPage" prompt, IDOK unless scripted) and closes it again; the
  // answer, or -1 when the page could not be made.
  INT_PTR DoModal(HWND owner);
};

}  // namespace velmora

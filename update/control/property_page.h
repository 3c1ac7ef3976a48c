// CVelmoraUpdatePropPage: the update control's "General" property page
// (dialog 200, no controls). It shows and changes nothing; its class and
// ProgID are registered beside the control, and the verb "Properties"
// opens it as a modal page that the responder answers.
#pragma once

#include <w32/ui/dialog.h>

#include <string>

namespace velmora_update {

extern const wchar_t kPropPageClassKey[];
extern const wchar_t kPropPageProgId[];
extern const wchar_t kPropPageTypeName[];

// S_OK or the registry's failure as an HRESULT.
long RegisterPropertyPage(const std::wstring& modulePath);
long UnregisterPropertyPage();

class CVelmoraUpdatePropPage : public w32::ui::CDialogEx {
 public:
  static w32::DialogTemplate Template();
  // The responder's answer (IDOK unless scripted), or -1 when the page
  // could not be made.
  INT_PTR DoModal(HWND owner);
};

}  // namespace velmora_update

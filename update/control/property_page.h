// CVelmoraUpdatePropPage: the update control's "General" property page
// (dialog 200, no controls). It shows and changes nothing; its class and
// ProgID are registered beside the control, and the verb "Properties"
// opens it as a modal page that the responder answers.
#pragma once

#include "general_property_page.h"

#include <string>

namespace velmora_update {

extern const wchar_t kPropPageClassKey[];
extern const wchar_t kPropPageProgId[];
extern const wchar_t kPropPageTypeName[];

// S_OK or the registry's failure as an HRESULT.
long RegisterPropertyPage(const std::wstring& modulePath);
long UnregisterPropertyPage();

class CVelmoraUpdatePropPage : public velmora::GeneralPropertyPage {
 public:
  CVelmoraUpdatePropPage() : GeneralPropertyPage(kPropPageProgId) {}
};

}  // namespace velmora_update

// CVelmoraScannerPropPage: the control's "General" property page. It shows
// and changes no property; its class is registered beside the control, and
// the control's verb "Properties" opens it as a modal page, answered by the
// responder.
#pragma once

#include "general_property_page.h"

#include <w32/controls.h>

#include <string>

namespace velmora {

extern const wchar_t kPropPageClassKey[];
extern const wchar_t kPropPageProgId[];

// Registers the page class (its name and in-process server); S_OK or the
// registry's failure as an HRESULT.
long RegisterPropertyPage(const std::wstring& modulePath);
long UnregisterPropertyPage();

class CVelmoraScannerPropPage : public GeneralPropertyPage {
 public:
  CVelmoraScannerPropPage() : GeneralPropertyPage(kPropPageProgId) {}
};

}  // namespace velmora

// CVelmoraScannerPropPage: the control's "General" property page. It shows
// and changes no property; its class is registered beside the control.
#pragma once

#include <string>

namespace velmora {

extern const wchar_t kPropPageClassKey[];
extern const wchar_t kPropPageProgId[];

// Registers the page class (its name and in-process server); S_OK or the
// registry's failure as an HRESULT.
long RegisterPropertyPage(const std::wstring& modulePath);
long UnregisterPropertyPage();

}  // namespace velmora

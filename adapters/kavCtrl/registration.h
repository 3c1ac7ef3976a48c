// The control's registry entries: the class with its ProgIDs, the
// component registrar, the AppID, the type library and its interfaces,
// under HKCU\Software\Classes (per user) or HKLM\Software\Classes.
#pragma once

#include <w32/hresult.h>

#include <string>

namespace kavctrl {

HRESULT RegisterServer(const std::wstring& modulePath, bool perUser);
HRESULT UnregisterServer(bool perUser);

}  // namespace kavctrl

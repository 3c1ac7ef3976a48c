/*
 * Turns the backend's device list for one category into an enumerator of monikers. Each entry
 * moves into its own moniker, and the finished list moves into the enumerator, so devices that
 * come or go later do not change it.
 */
#include "capture/device_enumerator.h"

#include "capture/backend.h"
#include "capture/com_enum.h"
#include "capture/debug.h"
#include "capture/device_moniker.h"
#include "capture/make_com.h"

#include <w32/capture/capture_guids.h>

namespace w32 {
namespace capture {

STDMETHODIMP DeviceEnumerator::CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator,
                                                     DWORD) {
  if (!enumerator) return E_POINTER;
  *enumerator = nullptr;
  DeviceCategory which;
  if (IsEqualGUID(category, CLSID_VideoInputDeviceCategory))
    which = DeviceCategory::kVideo;
  else if (IsEqualGUID(category, CLSID_AudioInputDeviceCategory))
    which = DeviceCategory::kAudio;
  else
    return S_FALSE;
  std::vector<ComPtr<IMoniker>> monikers;
  for (DeviceEntry& entry : EnumerateDevices(which))
    monikers.push_back(MakeInterface<IMoniker, DeviceMoniker>(std::move(entry)));
  TRACE("%zu devices", monikers.size());
  // S_FALSE counts as success, so callers must compare with S_OK or test the pointer before using
  // the enumerator.
  if (monikers.empty()) return S_FALSE;
  *enumerator = MakeComObject<InterfaceEnum<IEnumMoniker, IMoniker>>(std::move(monikers)).Detach();
  return S_OK;
}

}  // namespace capture
}  // namespace w32

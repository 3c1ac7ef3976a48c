// The system device enumerator (CLSID_SystemDeviceEnum).
#pragma once

#include <w32/capture/device_enum.h>
#include <w32/com/com_object.h>

namespace w32 {
namespace capture {

class DeviceEnumerator : public ComObject<ICreateDevEnum> {
 public:
  // Lists the devices present now; S_FALSE and no enumerator for an empty
  // or unknown category.
  STDMETHODIMP CreateClassEnumerator(REFCLSID category, IEnumMoniker** enumerator,
                                     DWORD flags) override;
};

}  // namespace capture
}  // namespace w32

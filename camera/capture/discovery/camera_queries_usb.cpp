// Camera queries over the capture layer: the system device enumerator lists
// the video input devices; a temporary USB camera object, bound to the
// device by its ids, answers each query and is gone before it returns.
#include "capture/discovery/camera_queries.h"

#include "capture/devices/resolution_tables.h"
#include "capture/usbcamera/usb_camera.h"

#include <w32/com/com_ptr.h>
#include <w32/com/runtime.h>
#include <w32/com/variant.h>
#include <w32/dshow.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

namespace mvcam {

namespace {

constexpr int kMjpgSubtype = 1;

bool Empty(const wchar_t* id) { return !id || !id[0]; }

// COM on this thread for the length of one enumeration.
class Apartment {
 public:
  Apartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~Apartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

 private:
  HRESULT result_;
};

// The four characters after the first `marker` (lower case, exact) in the
// path, upper-cased; empty when the path lacks the marker, so the entry
// matches no known camera.
std::wstring IdAfter(const std::wstring& path, const wchar_t* marker) {
  size_t at = path.find(marker);
  if (at == std::wstring::npos) return {};
  std::wstring id = path.substr(at + 4, 4);
  for (wchar_t& c : id) c = static_cast<wchar_t>(std::towupper(c));
  return id;
}

void ReadRange(CUSBCamra& camera, long property, PropertyRange& range) {
  LONG min = -1024, max = -1024, step = -1024, def = -1024, flags = -1024;
  camera.GetVideoProcAmpRange(property, &min, &max, &step, &def, &flags);
  range = {min, max, step, def, flags};
}

}  // namespace

void EnumerateVideoDevices(VideoDeviceList& list) {
  list.clear();
  Apartment com;
  w32::ComPtr<ICreateDevEnum> devices;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              reinterpret_cast<void**>(devices.ReleaseAndGetAddressOf()))))
    return;
  w32::ComPtr<IEnumMoniker> monikers;
  if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0) != S_OK ||
      !monikers)
    return;
  w32::ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    w32::ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag,
                                      reinterpret_cast<void**>(bag.ReleaseAndGetAddressOf()))))
      continue;
    VARIANT path;
    VariantInit(&path);
    if (SUCCEEDED(bag->Read(L"DevicePath", &path, nullptr)) && path.vt == VT_BSTR && path.bstrVal) {
      std::wstring text = path.bstrVal;
      list.push_back(MakeVideoDeviceEntry(IdAfter(text, L"vid_"), IdAfter(text, L"pid_")));
    }
    VariantClear(&path);
  }
}

ModelProbe ProbeCameraRanges(const wchar_t* vid, const wchar_t* pid) {
  ModelProbe probe;
  if (Empty(vid) || Empty(pid)) return probe;
  CUSBCamra camera;
  // A format query binds the fresh camera to the device with these ids.
  camera.GetDeviceFormatCount(vid, pid, 0);
  ReadRange(camera, kPropertySharpness, probe.sharpness);
  LONG min, max, step, def, flags;
  probe.gainRangeRead = SUCCEEDED(camera.GetVideoProcAmpRange(kPropertyGain, &min, &max, &step, &def, &flags));
  return probe;
}

bool HasMjpgFormat(const wchar_t* vid, const wchar_t* pid) {
  if (Empty(vid) || Empty(pid)) return false;
  CUSBCamra camera;
  std::vector<int> subtypes;
  if (!camera.GetDeviceSubtypes(vid, pid, 0, &subtypes)) return false;
  return std::find(subtypes.begin(), subtypes.end(), kMjpgSubtype) != subtypes.end();
}

bool HasStillPin(const wchar_t* vid, const wchar_t* pid) {
  if (Empty(vid) || Empty(pid)) return false;
  CUSBCamra camera;
  return camera.DeviceHasStillPin(vid, pid, 0);
}

void ReadDeviceResolutions(ResolutionList& list, const wchar_t* vid, const wchar_t* pid, bool mjpg) {
  list.clear();
  if (Empty(vid) || Empty(pid)) return;
  CUSBCamra camera;
  camera.SetPreferMjpg(mjpg ? 1 : 0);
  int count = camera.GetDeviceFormatCount(vid, pid, 0);
  for (int n = 0; n < count; ++n) {
    int width = 0, height = 0;
    if (camera.GetDeviceResolutionAt(vid, pid, 0, n, &width, &height) == 0) AddReportedResolution(list, width, height);
  }
}

}  // namespace mvcam

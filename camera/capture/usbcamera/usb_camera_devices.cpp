// CUSBCamra: finding cameras among the video input devices and binding one.
#include "capture/usbcamera/device_walk.h"
#include "capture/usbcamera/usb_camera.h"
#include "capture/usbcamera/usb_camera_trace.h"
#include "capture/windowing/window_calls.h"

#include <w32/com.h>

#include <algorithm>
#include <string>

namespace {

// Device paths and ids are ASCII; other characters are left as they are.
std::wstring AsciiLower(const wchar_t* text) {
  std::wstring s(text);
  for (wchar_t& c : s)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return s;
}

std::wstring AsciiUpper(const std::wstring& text) {
  std::wstring s(text);
  for (wchar_t& c : s)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return s;
}

// The 4 characters 4 after the first `tag` (the tag and its separator).
bool IdAfter(const std::wstring& path, const wchar_t* tag, std::wstring* id) {
  size_t at = path.find(tag);
  if (at == std::wstring::npos) return false;
  *id = at + 4 <= path.size() ? path.substr(at + 4, 4) : std::wstring();
  return true;
}

constexpr UINT kComboAddString = 0x0143;  // CB_ADDSTRING

}  // namespace

bool CUSBCamra::MatchDevicePath(const wchar_t* vid, const wchar_t* path, const wchar_t* pid) {
  if (!vid || !path || !pid) return false;
  // Path and ids are all lowered, so "VID_12AB" in a path matches the id "12ab". The ids are
  // compared whole: an id text that is not exactly 4 characters long cannot equal one cut from a
  // full path.
  std::wstring p = AsciiLower(path), v, d;
  if (!IdAfter(p, L"vid", &v) || !IdAfter(p, L"pid", &d)) return false;
  return v == AsciiLower(vid) && d == AsciiLower(pid);
}

bool CUSBCamra::MatchDeviceInstance(const wchar_t* pid, const wchar_t* instance,
                                    const wchar_t* path, const wchar_t* vid) {
  if (!instance || !MatchDevicePath(vid, path, pid)) return false;
  std::wstring p = AsciiLower(path), i = AsciiLower(instance);
  // The length test comes first because compare throws when its start lies beyond the end of the
  // string. Position 34 counts from 0, and what follows the instance text in the path is ignored.
  return p.size() >= 34 && p.compare(34, i.size(), i) == 0 && p.size() - 34 >= i.size();
}

// Writes one run of text without separators, vendor id then product id in upper case, 8 characters
// per device, and returns the number of devices. Returns -1 when the device walk could not be made
// and -2 when the buffer is null or too small.
int CUSBCamra::EnumDeviceIds(wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 8) return -2;
  buffer[0] = L'\0';
  int count = 0;
  std::wstring ids;
  mvcam::DeviceWalk walk = mvcam::WalkVideoDevices([&](IMoniker*, IPropertyBag* bag) {
    std::wstring path, vid, pid;
    // Returning true goes on to the next device, so one without a readable path is left out and
    // does not end the listing.
    if (!mvcam::ReadDeviceText(bag, L"DevicePath", &path)) return true;
    std::wstring upper = AsciiUpper(path);
    if (IdAfter(upper, L"VID", &vid) && IdAfter(upper, L"PID", &pid)) {
      ids += vid + pid;
      ++count;
    }
    return true;
  });
  if (!walk.made) return -1;
  // Only what fits is written: the ids and the terminating NUL.
  if (8 * count >= capacity) return -2;
  ids.copy(buffer, ids.size());
  buffer[ids.size()] = L'\0';
  return count;
}

int CUSBCamra::FillDeviceNameCombo(HWND combo) {
  if (!combo) return -1;
  int added = 0;
  mvcam::DeviceWalk walk = mvcam::WalkVideoDevices([&](IMoniker*, IPropertyBag* bag) {
    std::wstring name;
    if (mvcam::ReadDeviceText(bag, L"FriendlyName", &name)) {
      // The text belongs to a local string that dies when this callback returns, so the message
      // has to be handled before then.
      mvcam::SendWindowMessage(combo, kComboAddString, 0, reinterpret_cast<LPARAM>(name.c_str()));
      ++added;
    }
    return true;
  });
  // An empty device list gives 0; -1 is kept for a null combo or a walk that could not be made.
  return walk.made ? added : -1;
}

// The parameters arrive as vendor, product, instance, but MatchDeviceInstance takes product,
// instance, path, vendor. All are wide strings, so the compiler would not notice a swap.
int CUSBCamra::CountDevicesByInstance(const wchar_t* id1, const wchar_t* id2,
                                      const wchar_t* instance) {
  if (!id1 || !id2 || !instance) return -1;
  int count = 0;
  mvcam::WalkVideoDevices([&](IMoniker*, IPropertyBag* bag) {
    std::wstring path;
    if (mvcam::ReadDeviceText(bag, L"DevicePath", &path) &&
        MatchDeviceInstance(id2, instance, path.c_str(), id1))
      ++count;
    return true;
  });
  return count;
}

int CUSBCamra::CountDevicesById(const wchar_t* id1, const wchar_t* id2) {
  if (!id1 || !id2) return -1;
  int count = 0;
  mvcam::WalkVideoDevices([&](IMoniker*, IPropertyBag* bag) {
    std::wstring path;
    if (mvcam::ReadDeviceText(bag, L"DevicePath", &path) &&
        MatchDevicePath(id1, path.c_str(), id2))
      ++count;
    return true;
  });
  return count;
}

int CUSBCamra::CountDevicesByName(const wchar_t* name) {
  if (!name) return -1;
  int count = 0;
  mvcam::WalkVideoDevices([&](IMoniker*, IPropertyBag* bag) {
    std::wstring friendly;
    // Names are compared exactly, case included, unlike the ids in a device path.
    if (mvcam::ReadDeviceText(bag, L"FriendlyName", &friendly) && friendly == name) ++count;
    return true;
  });
  return count;
}

bool CUSBCamra::GetDeviceFriendlyName(const wchar_t* id1, const wchar_t* id2, int n,
                                      wchar_t* buffer, int capacity) {
  if (!buffer || capacity <= 0) return false;
  // Clearing the whole buffer first means that every later return leaves a terminated string, and
  // that the copy below needs no NUL of its own.
  std::fill(buffer, buffer + capacity, L'\0');
  if (!id1 || !id2) return false;
  bool copied = false;
  int seen = 0;
  mvcam::WalkVideoDevices([&](IMoniker*, IPropertyBag* bag) {
    std::wstring path, name;
    if (!mvcam::ReadDeviceText(bag, L"DevicePath", &path) ||
        !MatchDevicePath(id1, path.c_str(), id2))
      return true;
    // The position counts from 0 among the matching devices only: n = 1 passes over the first
    // camera with these ids and answers for the second, however many other devices lie between.
    if (seen++ != n) return true;
    // A name is copied whole or not at all. With a capacity of 8, a name of 7 characters fits
    // beside its NUL and one of 8 gives false and an empty buffer.
    if (mvcam::ReadDeviceText(bag, L"FriendlyName", &name) &&
        name.size() < static_cast<size_t>(capacity)) {
      name.copy(buffer, name.size());
      copied = true;
    }
    return false;
  });
  return copied;
}

// Binds the device at position index, from 0, among those whose path carries both ids. The reason
// for a failure is left in bindResult_, which SetupVideo returns to its caller.
bool CUSBCamra::BindFilter(const wchar_t* vid, const wchar_t* pid, IBaseFilter** filter,
                           int index) {
  USB_TRACE("CUSBCamra::BindFilter", "In BindFilter");
  // Set before the walk, so this code remains when no device matches or the walk fails; only an
  // attempt to open a device replaces it.
  bindResult_ = VFW_E_NO_CAPTURE_HARDWARE;
  if (!vid || !pid) return false;
  bool bound = false;
  int seen = 0;
  mvcam::DeviceWalk walk = mvcam::WalkVideoDevices([&](IMoniker* moniker, IPropertyBag* bag) {
    std::wstring path;
    if (!mvcam::ReadDeviceText(bag, L"DevicePath", &path) || !MatchDevicePath(vid, path.c_str(), pid))
      return true;
    if (seen++ != index) return true;
    // The camera found but not opened is a failure, not a bound camera.
    bindResult_ = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                        reinterpret_cast<void**>(filter));
    // Success with a null filter also counts as not bound. The walk then ends either way: a camera
    // that would not open is not replaced by another with the same ids.
    bound = SUCCEEDED(bindResult_) && *filter;
    return false;
  });
  if (!walk.made) {
    USB_TRACE_CODE("CUSBCamra::BindFilter",
                   std::string(walk.step) == "CoCreateInstance" ? "CoCreateInstance Error"
                                                                : "CreateClassEnumerator Error",
                   walk.hr);
    return false;
  }
  USB_TRACE("CUSBCamra::BindFilter", "Out BindFilter");
  return bound;
}

// The first device with exactly this friendly name is taken, so of two cameras with the same name
// only the first can be reached this way.
bool CUSBCamra::BindFilterByName(const wchar_t* name, IBaseFilter** filter) {
  bindResult_ = VFW_E_NO_CAPTURE_HARDWARE;
  if (!name) return false;
  bool bound = false;
  mvcam::WalkVideoDevices([&](IMoniker* moniker, IPropertyBag* bag) {
    std::wstring friendly;
    if (!mvcam::ReadDeviceText(bag, L"FriendlyName", &friendly) || friendly != name) return true;
    bindResult_ = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                        reinterpret_cast<void**>(filter));
    bound = SUCCEEDED(bindResult_) && *filter;
    return false;
  });
  return bound;
}

bool CUSBCamra::BindFilterByInstance(IBaseFilter** filter, const wchar_t* vid,
                                     const wchar_t* pid, const wchar_t* instance) {
  bindResult_ = VFW_E_NO_CAPTURE_HARDWARE;
  if (!vid || !pid) return false;
  bool bound = false;
  mvcam::WalkVideoDevices([&](IMoniker* moniker, IPropertyBag* bag) {
    std::wstring path, friendly;
    // The friendly name is not compared here, but a device must have a readable one to be
    // considered. A null instance matches nothing, because MatchDeviceInstance refuses it.
    if (!mvcam::ReadDeviceText(bag, L"DevicePath", &path) ||
        !mvcam::ReadDeviceText(bag, L"FriendlyName", &friendly) ||
        !MatchDeviceInstance(pid, instance, path.c_str(), vid))
      return true;
    bindResult_ = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                        reinterpret_cast<void**>(filter));
    bound = SUCCEEDED(bindResult_) && *filter;
    return false;
  });
  return bound;
}

// Binds the camera to a local filter and asks a local builder for the stream configuration of a
// still pin, so graph_, builder_ and camera_ stay as they are. Only bindResult_ changes, through
// BindFilter.
bool CUSBCamra::DeviceHasStillPin(const wchar_t* id1, const wchar_t* id2, int index) {
  w32::ComPtr<IBaseFilter> filter;
  if (!BindFilter(id1, id2, filter.ReleaseAndGetAddressOf(), index)) return false;
  w32::ComPtr<ICaptureGraphBuilder2> builder;
  if (FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ICaptureGraphBuilder2,
                              reinterpret_cast<void**>(builder.ReleaseAndGetAddressOf()))))
    return false;
  w32::ComPtr<IAMStreamConfig> config;
  return SUCCEEDED(builder->FindInterface(&PIN_CATEGORY_STILL, &MEDIATYPE_Video, filter.Get(),
                                          IID_IAMStreamConfig,
                                          reinterpret_cast<void**>(config.ReleaseAndGetAddressOf()))) &&
         config;
}

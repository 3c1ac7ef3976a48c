// The HidD and HidP calls, and the HID class in device enumeration and
// CreateFile.
#include "hid/hid_handle.h"

#include <w32/error.h>
#include <w32/hid.h>
#include <w32/setupapi.h>
#include <w32/unicode.h>

#include <cstdio>
#include <cstring>
#include <cwctype>

// Connects Win32 HID calls to the backend that owns a device. During static initialisation it
// registers an opener and an enumerator; the opener takes the instance field from the path and
// lets the first backend that owns it create the open object. Calls on a device handle look that
// object up again as a HidHandle, use its virtual methods and turn the Win32 code into a BOOLEAN
// plus last error. Preparsed data is a separate heap block, marked with a magic number, that lives
// from HidD_GetPreparsedData to HidD_FreePreparsedData.
struct HIDP_PREPARSED_DATA {
  uint32_t magic;
  HIDP_CAPS caps;
};

namespace w32 {
namespace hid {

namespace {

constexpr GUID kHidGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
constexpr uint32_t kPreparsedMagic = 0x48494450;

// The first owner in this order wins; null when no backend claims the instance. The result is not
// owned by the caller.
Backend* BackendFor(const std::wstring& instance) {
  for (Backend* b : {&VirtualBackend(), &SocketBackend(), &HidrawBackend()})
    if (b->Owns(instance)) return b;
  return nullptr;
}

// The device list: hidraw devices first, then the virtual ones.
std::vector<DeviceInterface> ListHidInterfaces() {
  std::vector<DeviceInterface> all;
  // This order is what enumeration shows and is separate from the lookup order in BackendFor. Only
  // the path is passed on; the identity in Found is dropped here.
  for (Backend* b : {&HidrawBackend(), &VirtualBackend(), &SocketBackend()})
    for (const Found& f : b->List()) all.push_back({f.path, {}, {}, {}});
  return all;
}

// A name that is no HID path and an instance without an owner give the same ERROR_FILE_NOT_FOUND;
// from there on the backend's own code is returned unchanged.
DWORD OpenHid(std::wstring_view name, DWORD access, DWORD share, DWORD,
              std::shared_ptr<IoObject>* object) {
  std::wstring instance;
  if (!InstanceOf(name, &instance)) return ERROR_FILE_NOT_FOUND;
  Backend* backend = BackendFor(instance);
  if (!backend) return ERROR_FILE_NOT_FOUND;
  return backend->Open(instance, access, share, object);
}

// The constructor of the global g_registration does the registering before main or while the
// library loads. kHidGuid is constexpr, so it is already set by then.
struct Registration {
  Registration() {
    RegisterDeviceOpener(OpenHid);
    RegisterInterfaceClass(kHidGuid, ListHidInterfaces);
  }
} g_registration;

// Null also means the last error has been set, so callers return FALSE without setting it again.
std::shared_ptr<HidHandle> HandleOf(HANDLE h) {
  auto device = LookupHandleAs<HidHandle>(h);
  if (!device) SetLastError(ERROR_INVALID_HANDLE);
  return device;
}

// Success leaves the thread's last error untouched.
BOOLEAN Done(DWORD err) {
  if (err == ERROR_SUCCESS) return TRUE;
  SetLastError(err);
  return FALSE;
}

}  // namespace

// Finds the ids by their tags anywhere in the path, in either case. False may still leave *vendor
// written, when only the product digits are bad.
bool IdsOfPath(std::wstring_view path, uint16_t* vendor, uint16_t* product) {
  std::wstring lower(path);
  for (auto& c : lower) c = static_cast<wchar_t>(towlower(c));
  size_t v = lower.find(L"vid_"), p = lower.find(L"pid_");
  // Tag and digits take 8 characters, so this check keeps hex4 inside the string.
  if (v == std::wstring::npos || p == std::wstring::npos || v + 8 > lower.size() || p + 8 > lower.size())
    return false;
  auto hex4 = [&](size_t at, uint16_t* out) {
    unsigned value = 0;
    for (size_t i = at; i < at + 4; ++i) {
      wchar_t c = lower[i];
      // 16 marks a character that is no hex digit. For "12ab" value goes 1, 18, 298, 4779, which
      // is 0x12ab.
      unsigned d = c >= L'0' && c <= L'9' ? c - L'0' : c >= L'a' && c <= L'f' ? c - L'a' + 10 : 16;
      if (d > 15) return false;
      value = value * 16 + d;
    }
    *out = static_cast<uint16_t>(value);
    return true;
  };
  return hex4(v + 4, vendor) && hex4(p + 4, product);
}

// Falls back to the path itself in UTF-8 when no backend can name a host device, so a message
// always has something to show.
std::string DeviceNodeOf(std::wstring_view path) {
  std::wstring instance;
  Backend* backend = InstanceOf(path, &instance) ? BackendFor(instance) : nullptr;
  return backend ? backend->NodeOf(instance) : WideToUtf8(path);
}

std::string OpenFailureReason(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED: return "permission denied";
    case ERROR_SHARING_VIOLATION: return "busy (opened elsewhere without sharing)";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEVICE_NOT_CONNECTED: return "absent";
    default: return "error " + std::to_string(error);
  }
}

void ReportOpenFailure(const char* who, std::wstring_view path, DWORD error) {
  // Zeros stay in place for a path without ids, which then prints as 0000:0000.
  uint16_t vendor = 0, product = 0;
  IdsOfPath(path, &vendor, &product);
  std::fprintf(stderr, "%s: cannot open %s (%04x:%04x): %s\n", who ? who : "hid", DeviceNodeOf(path).c_str(),
               vendor, product, OpenFailureReason(error).c_str());
  std::fflush(stderr);
}

// Returns the error code itself rather than a BOOLEAN, and passes the handle's time-out code on as
// it is, unlike HidD_GetInputReport.
DWORD ReadInputReport(HANDLE device, void* buffer, DWORD size, DWORD* read, DWORD milliseconds) {
  *read = 0;
  auto d = HandleOf(device);
  if (!d) return ERROR_INVALID_HANDLE;
  return d->ReadInput(static_cast<uint8_t*>(buffer), size, milliseconds, read);
}

}  // namespace hid
}  // namespace w32

using w32::hid::Done;
using w32::hid::HandleOf;

extern "C" {

void HidD_GetHidGuid(GUID* hidGuid) {
  if (hidGuid) *hidGuid = w32::hid::kHidGuid;
}

BOOLEAN HidD_GetAttributes(HANDLE device, PHIDD_ATTRIBUTES attributes) {
  auto d = HandleOf(device);
  if (!d || !attributes) return FALSE;
  w32::hid::Identity id = d->identity();
  attributes->Size = sizeof(HIDD_ATTRIBUTES);
  attributes->VendorID = id.vendor;
  attributes->ProductID = id.product;
  attributes->VersionNumber = id.version;
  return TRUE;
}

BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* data) {
  auto d = HandleOf(device);
  if (!d || !data) return FALSE;
  w32::hid::Identity id = d->identity();
  // The braces zero the whole block, so caps not set below read as 0. It is a snapshot of the
  // identity and stays usable after the device handle is closed.
  auto* p = new HIDP_PREPARSED_DATA{};  // freed by HidD_FreePreparsedData
  p->magic = w32::hid::kPreparsedMagic;
  p->caps.Usage = id.usage;
  p->caps.UsagePage = id.usagePage;
  p->caps.InputReportByteLength = id.inputLength;
  p->caps.OutputReportByteLength = id.outputLength;
  p->caps.FeatureReportByteLength = id.featureLength;
  p->caps.NumberLinkCollectionNodes = 1;
  *data = p;
  return TRUE;
}

BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA data) {
  // Null or a block without the magic is refused before anything is deleted.
  if (!data || data->magic != w32::hid::kPreparsedMagic) return FALSE;
  data->magic = 0;
  delete data;
  return TRUE;
}

NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA data, PHIDP_CAPS caps) {
  if (!data || !caps || data->magic != w32::hid::kPreparsedMagic) return HIDP_STATUS_INVALID_PREPARSED_DATA;
  *caps = data->caps;
  return HIDP_STATUS_SUCCESS;
}

BOOLEAN HidD_SetFeature(HANDLE device, PVOID report, ULONG length) {
  auto d = HandleOf(device);
  if (!d) return FALSE;
  // The handle is checked first, so a bad handle reports ERROR_INVALID_HANDLE even when the report
  // is null too.
  if (!report || length == 0) return Done(ERROR_INVALID_PARAMETER);
  return Done(d->SetFeature(static_cast<const uint8_t*>(report), length));
}

BOOLEAN HidD_GetFeature(HANDLE device, PVOID report, ULONG length) {
  auto d = HandleOf(device);
  if (!d) return FALSE;
  if (!report || length == 0) return Done(ERROR_INVALID_PARAMETER);
  return Done(d->GetFeature(static_cast<uint8_t*>(report), length));
}

BOOLEAN HidD_SetOutputReport(HANDLE device, PVOID report, ULONG length) {
  auto d = HandleOf(device);
  if (!d) return FALSE;
  if (!report || length == 0) return Done(ERROR_INVALID_PARAMETER);
  return Done(d->WriteOutput(static_cast<const uint8_t*>(report), length));
}

// Waits for the next input report, at most CallTimeout; the number of bytes read is not handed to
// the caller.
BOOLEAN HidD_GetInputReport(HANDLE device, PVOID report, ULONG length) {
  auto d = HandleOf(device);
  if (!d) return FALSE;
  if (!report || length == 0) return Done(ERROR_INVALID_PARAMETER);
  DWORD read = 0;
  DWORD err = d->ReadInput(static_cast<uint8_t*>(report), length,
                           static_cast<DWORD>(w32::hid::CallTimeout().count()), &read);
  // ReadInput's wait may end in ERROR_TIMEOUT; callers here get ERROR_SEM_TIMEOUT, the code
  // ErrorOf also gives for a timed-out device.
  return Done(err == ERROR_TIMEOUT ? ERROR_SEM_TIMEOUT : err);
}

BOOLEAN HidD_FlushQueue(HANDLE device) {
  auto d = HandleOf(device);
  if (!d) return FALSE;
  return Done(d->FlushInput());
}

// Devices here carry no strings: an empty text.
BOOLEAN HidD_GetProductString(HANDLE device, PVOID buffer, ULONG length) {
  auto d = HandleOf(device);
  if (!d) return FALSE;
  // The length counts bytes and must hold at least the terminating zero.
  if (!buffer || length < sizeof(wchar_t)) return Done(ERROR_INSUFFICIENT_BUFFER);
  static_cast<wchar_t*>(buffer)[0] = 0;
  return TRUE;
}

BOOLEAN HidD_GetSerialNumberString(HANDLE device, PVOID buffer, ULONG length) {
  return HidD_GetProductString(device, buffer, length);
}

}  // extern "C"

// SetupDi enumeration over the registered interface classes.
#include <w32/error.h>
#include <w32/handle.h>
#include <w32/setupapi.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace w32 {

namespace {

// Pairs an interface class GUID with the function that lists its devices. GetClassDevs calls the
// lister anew for every set it builds, so the registry holds no devices itself.
struct ClassEntry {
  GUID guid;
  InterfaceLister lister;
};

// Guards the vector behind Classes(): hold it for every read or change of the registry.
std::mutex g_classLock;
// Built on first use, so a static initializer in another source file can register a class whatever
// the initialization order. The vector is never deleted, so it also stays usable during static
// destruction at exit.
std::vector<ClassEntry>& Classes() {
  static auto* c = new std::vector<ClassEntry>();
  return *c;
}

// The snapshot a SetupDiGetClassDevs call took.
class DeviceInfoSet : public Object {
 public:
  GUID guid{};
  // Not changed after GetClassDevs fills it. Positions in this vector are the indexes callers
  // enumerate by, and the Reserved fields hold them plus one.
  std::vector<DeviceInterface> interfaces;
};

// Turns a handle into its set, or sets ERROR_INVALID_HANDLE and returns null, so callers just
// return FALSE. The shared_ptr keeps the set alive for the rest of the call even if another thread
// closes the handle.
std::shared_ptr<DeviceInfoSet> SetOf(HDEVINFO h) {
  auto set = LookupHandleAs<DeviceInfoSet>(h);
  if (!set) SetLastError(ERROR_INVALID_HANDLE);
  return set;
}

// Builds the snapshot for both the A and W entry points. Failure is INVALID_HANDLE_VALUE, not
// null. DIGCF_DEVICEINTERFACE and a class GUID are both required; flag bits other than the two
// tested here have no effect.
HDEVINFO GetClassDevs(const GUID* classGuid, DWORD flags) {
  if (flags & DIGCF_ALLCLASSES) {
    SetLastError(ERROR_INVALID_FLAGS);
    return INVALID_HANDLE_VALUE;
  }
  if (!classGuid || !(flags & DIGCF_DEVICEINTERFACE)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  auto set = std::make_shared<DeviceInfoSet>();
  set->guid = *classGuid;
  // Copied out under the lock but run after it is released. A lister may be slow, and one that
  // registered a class while the lock was held would deadlock, since std::mutex is not recursive.
  InterfaceLister lister;
  {
    std::lock_guard<std::mutex> lock(g_classLock);
    for (const auto& c : Classes())
      if (c.guid == *classGuid) lister = c.lister;
  }
  // A class nobody registered leaves the lister empty. The caller then still gets a valid handle,
  // to a set with no interfaces, and enumeration ends at once with ERROR_NO_MORE_ITEMS.
  if (lister) set->interfaces = lister();
  SetLastError(ERROR_SUCCESS);
  return InsertHandle(set);
}

// Detail records as Windows sizes them for 32-bit callers (5 and 6) and
// as this build's structs are.
bool DetailSizeOk(DWORD cbSize, size_t ours, DWORD narrow) { return cbSize == ours || cbSize == narrow; }

// Resolves interface data that SetupDiEnumDeviceInterfaces filled. Reserved holds the index plus
// one, so 0 marks a record that was not filled in: in a set of two, 1 and 2 give indexes 0 and 1,
// while 0 and 3 are refused. *index is written only on success.
std::shared_ptr<DeviceInfoSet> Lookup(HDEVINFO h, PSP_DEVICE_INTERFACE_DATA data, size_t* index) {
  auto set = SetOf(h);
  if (!set) return nullptr;
  if (!data || data->Reserved == 0 || data->Reserved > set->interfaces.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  *index = data->Reserved - 1;
  return set;
}

// The device record is optional for GetDetail's callers, hence the null check. Reserved carries
// the index plus one, which GetProperty later uses to find the same item.
void FillDevice(PSP_DEVINFO_DATA device, const GUID& guid, size_t index) {
  if (!device) return;
  device->ClassGuid = guid;
  device->DevInst = static_cast<DWORD>(index + 1);
  device->Reserved = index + 1;
}

// The detail record of either width: `convert` gives the path in the
// record's characters, `narrowSize` is the record's cbSize for 32-bit
// callers.
template <class Detail, class Convert>
BOOL GetDetail(HDEVINFO h, PSP_DEVICE_INTERFACE_DATA data, Detail* detail, DWORD detailSize,
               LPDWORD requiredSize, PSP_DEVINFO_DATA device, DWORD narrowSize, Convert convert) {
  size_t index;
  auto set = Lookup(h, data, &index);
  if (!set) return FALSE;
  auto path = convert(set->interfaces[index].path);
  const size_t bytes = (path.size() + 1) * sizeof(path[0]);
  // The size counts from the start of the record to the end of the terminator. A 10-character path
  // in 8-bit text needs the offset of DevicePath plus 11 bytes.
  DWORD need = static_cast<DWORD>(offsetof(Detail, DevicePath) + bytes);
  if (requiredSize) *requiredSize = need;
  // Callers first pass no buffer to learn the size, so *requiredSize is stored before this
  // failure. Testing the size first also means cbSize below is read only from a buffer large
  // enough to hold it.
  if (!detail || detailSize < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if (!DetailSizeOk(detail->cbSize, sizeof(Detail), narrowSize)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  memcpy(detail->DevicePath, path.c_str(), bytes);
  FillDevice(device, set->guid, index);
  return TRUE;
}

// A text property of the device (REG_SZ), in the caller's characters.
template <class Convert>
BOOL GetProperty(HDEVINFO h, PSP_DEVINFO_DATA device, DWORD property, LPDWORD dataType, BYTE* buffer,
                 DWORD bufferSize, LPDWORD requiredSize, Convert convert) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  if (!device || device->Reserved == 0 || device->Reserved > set->interfaces.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A reference into the set, valid because the local shared_ptr holds the set until the return.
  const DeviceInterface& item = set->interfaces[device->Reserved - 1];
  const std::wstring* text = property == SPDRP_FRIENDLYNAME      ? &item.friendlyName
                             : property == SPDRP_DEVICEDESC      ? &item.description
                             : property == SPDRP_ENUMERATOR_NAME ? &item.enumerator
                                                                 : nullptr;
  // An unsupported property and an empty text fail alike, before the type or size outputs are
  // touched.
  if (!text || text->empty()) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  auto value = convert(*text);
  // Bytes, not characters, and with the terminator. In 8-bit text "abc" takes 4.
  const size_t bytes = (value.size() + 1) * sizeof(value[0]);
  if (requiredSize) *requiredSize = static_cast<DWORD>(bytes);
  if (dataType) *dataType = 1;  // REG_SZ
  if (!buffer || bufferSize < bytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  memcpy(buffer, value.c_str(), bytes);
  return TRUE;
}

}  // namespace

// Registering a GUID again replaces its lister, so the registry keeps one entry per class. Sets
// already handed out keep the interfaces they were built with.
void RegisterInterfaceClass(const GUID& classGuid, InterfaceLister lister) {
  std::lock_guard<std::mutex> lock(g_classLock);
  for (auto& c : Classes()) {
    if (c.guid == classGuid) {
      c.lister = std::move(lister);
      return;
    }
  }
  Classes().push_back({classGuid, std::move(lister)});
}

}  // namespace w32

using namespace w32;

extern "C" {

HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR, HWND, DWORD flags) {
  return GetClassDevs(classGuid, flags);
}

HDEVINFO SetupDiGetClassDevsW(const GUID* classGuid, LPCWSTR, HWND, DWORD flags) {
  return GetClassDevs(classGuid, flags);
}

// Callers count index up from 0 until ERROR_NO_MORE_ITEMS. A class GUID other than the set's gives
// that same error, so such a loop simply ends; a null GUID accepts the set's own class.
BOOL SetupDiEnumDeviceInterfaces(HDEVINFO h, PSP_DEVINFO_DATA, const GUID* classGuid, DWORD index,
                                 PSP_DEVICE_INTERFACE_DATA data) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  if (!data || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if ((classGuid && *classGuid != set->guid) || index >= set->interfaces.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  data->InterfaceClassGuid = set->guid;
  data->Flags = SPINT_ACTIVE;
  data->Reserved = index + 1;
  return TRUE;
}

BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO h, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize,
                                      LPDWORD requiredSize, PSP_DEVINFO_DATA device) {
  // 8-bit paths are UTF-8.
  return GetDetail(h, data, detail, detailSize, requiredSize, device, 5,
                   [](const std::wstring& path) { return WideToUtf8(path); });
}

BOOL SetupDiGetDeviceInterfaceDetailW(HDEVINFO h, PSP_DEVICE_INTERFACE_DATA data,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_W detail, DWORD detailSize,
                                      LPDWORD requiredSize, PSP_DEVINFO_DATA device) {
  // The 32-bit record is a 4-byte cbSize and one 2-byte character, packed, which makes 6; the
  // 8-bit form has a 1-byte character and so 5.
  return GetDetail(h, data, detail, detailSize, requiredSize, device, 6,
                   [](const std::wstring& path) { return path; });
}

// Each interface counts as one device here, so index n means the same item as in
// SetupDiEnumDeviceInterfaces.
BOOL SetupDiEnumDeviceInfo(HDEVINFO h, DWORD index, PSP_DEVINFO_DATA device) {
  auto set = SetOf(h);
  if (!set) return FALSE;
  if (!device || device->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if (index >= set->interfaces.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  FillDevice(device, set->guid, index);
  return TRUE;
}

BOOL SetupDiGetDeviceRegistryPropertyA(HDEVINFO h, PSP_DEVINFO_DATA device, DWORD property, LPDWORD dataType,
                                       BYTE* buffer, DWORD bufferSize, LPDWORD requiredSize) {
  // Names and descriptions are not paths: 8-bit ones are ANSI (GBK) text.
  return GetProperty(h, device, property, dataType, buffer, bufferSize, requiredSize, [](const std::wstring& text) {
    // The first call measures, the second converts. The length is passed explicitly, so n leaves
    // out the terminator, which std::string supplies. A failed conversion gives an empty string.
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
      WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
  });
}

BOOL SetupDiGetDeviceRegistryPropertyW(HDEVINFO h, PSP_DEVINFO_DATA device, DWORD property, LPDWORD dataType,
                                       BYTE* buffer, DWORD bufferSize, LPDWORD requiredSize) {
  return GetProperty(h, device, property, dataType, buffer, bufferSize, requiredSize,
                     [](const std::wstring& text) { return text; });
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO h) {
  // Checked first so that a handle SetOf does not resolve to a set is refused here and not passed
  // on to CloseHandle.
  if (!SetOf(h)) return FALSE;
  return CloseHandle(h);
}

}  // extern "C"

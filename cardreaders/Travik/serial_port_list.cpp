/*
 * Lists the serial ports a caller can open right now and extracts their COM numbers.
 * EnumSerialPorts walks the device interfaces of one class, reads each device's registry texts and
 * path into a local list, then hands that list to FinishPortList, which tests each path and fills
 * empty texts. The caller's list is cleared first and filled last, so after a PortListError it is
 * empty rather than half built. PortNumbers works separately on a finished list and needs only the
 * friendly names.
 */
#include "serial_port_list.h"

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/handle.h>
#include <w32/setupapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace travik {
namespace {

// {86E0D1E0-8089-11D0-9CE4-08003E301F73}
constexpr GUID kSerialPortClass = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
constexpr DWORD kDetailSize = 261;
constexpr DWORD kPropertySize = 256;
// Checked before each new digit: the largest value that still grows is 99999999, giving at most
// 999999999, which fits an int.
constexpr int kNumberLimit = 100000000;

[[noreturn]] void Raise(const char* format, unsigned long code) {
  char text[160];
  std::snprintf(text, sizeof text, format, code);
  throw PortListError(text);
}

struct DevInfoCloser {
  void operator()(void* set) const { SetupDiDestroyDeviceInfoList(set); }
};

// On failure the text stays as it was. The length is bounded because a value may fill the buffer
// without a terminating zero.
bool ReadProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, std::string* text) {
  char buffer[kPropertySize] = {};
  if (!SetupDiGetDeviceRegistryPropertyA(set, device, property, nullptr, reinterpret_cast<BYTE*>(buffer),
                                         kPropertySize, nullptr))
    return false;
  *text = std::string(buffer, strnlen(buffer, kPropertySize));
  return true;
}

// Share mode 0 makes the open fail while anyone holds the port. The handle is closed at once so
// the port is free for the real open later.
bool OpensExclusively(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

}  // namespace

void EnumSerialPorts(std::vector<SSerInfo>& list) {
  list.clear();
  HDEVINFO raw = SetupDiGetClassDevsA(&kSerialPortClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  // Checked before the set gets its owner: this value is not null, so the owner would try to
  // destroy it.
  if (raw == INVALID_HANDLE_VALUE) Raise("SetupDiGetClassDevs failed. (err=%lx)", GetLastError());
  std::unique_ptr<void, DevInfoCloser> set(raw);
  std::vector<SSerInfo> found;
  for (DWORD index = 0;; ++index) {
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    if (!SetupDiEnumDeviceInterfaces(raw, nullptr, &kSerialPortClass, index, &data)) {
      // The end of the list also arrives as a failed call; only this error code means a normal
      // finish.
      if (GetLastError() == ERROR_NO_MORE_ITEMS) break;
      Raise("SetupDiEnumDeviceInterfaces failed. (err=%lx)", GetLastError());
    }
    alignas(8) char detailBuffer[kDetailSize] = {};
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(detailBuffer);
    // The API wants the size of the fixed structure here, not of the buffer behind it.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    if (!SetupDiGetDeviceInterfaceDetailA(raw, &data, detail, kDetailSize, nullptr, &device))
      Raise("SetupDiGetDeviceInterfaceDetail failed. (err=%lx)", GetLastError());
    SSerInfo info;
    std::string enumerator;
    bool named = ReadProperty(raw, &device, SPDRP_FRIENDLYNAME, &info.strFriendlyName);
    bool described = ReadProperty(raw, &device, SPDRP_DEVICEDESC, &info.strPortDesc);
    ReadProperty(raw, &device, SPDRP_ENUMERATOR_NAME, &enumerator);
    info.bUsbDevice = enumerator.compare(0, 3, "USB") == 0 ? 1 : 0;
    // A device lacking either property is dropped, so FinishPortList only fills texts that were
    // read but empty.
    if (!named || !described) continue;
    const size_t pathMax = kDetailSize - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    info.strDevPath.assign(detail->DevicePath, strnlen(detail->DevicePath, pathMax));
    found.push_back(std::move(info));
  }
  FinishPortList(found, OpensExclusively);
  list = std::move(found);
}

void FinishPortList(std::vector<SSerInfo>& list, const std::function<bool(const std::string&)>& opens) {
  std::vector<SSerInfo> kept;
  for (SSerInfo& info : list) {
    if (!opens(info.strDevPath)) continue;
    if (info.strFriendlyName.empty()) info.strFriendlyName = info.strPortName;
    if (info.strPortDesc.empty()) {
      info.strPortDesc = info.strFriendlyName;
      const std::string& d = info.strPortDesc;
      // Searching from index 1 keeps a name that starts with " (" from being cut to nothing. "USB
      // Serial (COM3)" becomes "USB Serial"; without a closing bracket at the end nothing is cut.
      size_t bracket = d.size() > 1 ? d.find(" (", 1) : std::string::npos;
      if (!d.empty() && d.back() == ')' && bracket != std::string::npos) info.strPortDesc.resize(bracket);
    }
    kept.push_back(std::move(info));
  }
  list = std::move(kept);
}

std::vector<int> PortNumbers(const std::vector<SSerInfo>& list,
                             const std::function<void(const std::string&)>& kept) {
  std::vector<int> numbers;
  for (const SSerInfo& info : list) {
    const std::string& name = info.strFriendlyName;
    if (name.find("QMB") != std::string::npos || name.find("Qualcomm") != std::string::npos) continue;
    size_t com = name.find("COM");
    // "USB Serial (COM12)" has "COM" at 12, so digits are read from 15 and stop at the bracket,
    // giving 12. A name without digits there still adds a 0.
    size_t from = com != std::string::npos ? com + 3 : 2;
    int number = 0;
    for (size_t i = from; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
      if (number < kNumberLimit) number = number * 10 + (name[i] - '0');  // no overflow on long digit runs
    if (kept) kept(name);
    numbers.push_back(number);
  }
  return numbers;
}

}  // namespace travik

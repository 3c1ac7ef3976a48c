/*
 * Finds the terminals by probing the present HID interfaces, opens one and remembers its handle
 * for the whole process. OpenReader rebuilds the path list before it picks the first path (single
 * mode) or the one its digit names. HandleIsValid judges later handles by what that open recorded,
 * and CloseReader clears the record. ReaderLock is held around opening the chosen terminal and
 * around closing it.
 */
#include "readers.h"

#include "transport.h"

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/hid.h>
#include <w32/unicode.h>

#include <cstring>
#include <string>
#include <vector>

namespace tdla32 {

namespace {

struct TableEntry {
  int handle = 0;
  int inUse = 0;
};

std::vector<std::wstring> g_readers;  // rebuilt by every open
TableEntry g_table[kMaxReaders];      // entry 0 is never filled
// Set by "AUTO" and cleared by a successful close; until then a USBn name also opens the first
// reader found.
bool g_singleMode = false;
int g_singleHandle = 0;
int g_lastOpened = 0;

HANDLE OpenDevice(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

// A terminal that cannot be opened answers as no terminal would; the
// reason (permission, busy, absent) goes to standard error with its node.
HANDLE OpenTerminal(const std::wstring& path) {
  HANDLE h = OpenDevice(path);
  if (h == INVALID_HANDLE_VALUE) w32::hid::ReportOpenFailure("TDLA32", path, GetLastError());
  return h;
}

// Reads the ids from the path itself, because a node that did not open cannot be asked for its
// attributes.
bool NamesTerminal(const std::wstring& path) {
  uint16_t vendor = 0, product = 0;
  return w32::hid::IdsOfPath(path, &vendor, &product) && vendor == kVendorId && product == kProductId;
}

// The present HID interfaces that are terminals, in enumeration order, at
// most ten.
void FindReaders() {
  g_readers.clear();
  GUID hid;
  HidD_GetHidGuid(&hid);
  HDEVINFO set = SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof(data);
  for (DWORD i = 0; g_readers.size() < kMaxReaders &&
                    SetupDiEnumDeviceInterfaces(set, nullptr, &hid, i, &data);
       ++i) {
    DWORD need = 0;
    // The first call only asks for the size, since the path's length varies; the second fills the
    // buffer.
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &need, nullptr);
    if (need == 0) continue;
    std::vector<uint8_t> buf(need);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buf.data());
    // This is the size of the fixed structure, not of the buffer; the API refuses the call
    // otherwise.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, need, nullptr, nullptr)) continue;
    std::wstring path = detail->DevicePath;
    HANDLE probe = OpenDevice(path);
    if (probe == INVALID_HANDLE_VALUE) {
      if (NamesTerminal(path)) w32::hid::ReportOpenFailure("TDLA32", path, GetLastError());
      continue;
    }
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof(attributes);
    if (HidD_GetAttributes(probe, &attributes) && attributes.VendorID == kVendorId &&
        attributes.ProductID == kProductId)
      g_readers.push_back(path);
    CloseHandle(probe);
  }
  SetupDiDestroyDeviceInfoList(set);
}

int AsInt(HANDLE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }

}  // namespace

int OpenReader(const char* portName) {
  if (!portName) return kBadArgument;
  bool autoName = strcmp(portName, "AUTO") == 0;
  if (autoName) {
    g_singleMode = true;
  } else if (strncmp(portName, "USB", 3) != 0) {
    return kBadArgument;
  }
  FindReaders();
  ReaderLock lock;
  if (g_singleMode) {
    if (g_readers.empty()) return kCannotOpen;
    HANDLE h = OpenTerminal(g_readers[0]);
    if (h == INVALID_HANDLE_VALUE) return kCannotOpen;
    g_singleHandle = g_lastOpened = AsInt(h);
    return g_singleHandle;
  }
  // Only the fourth character counts: a bare "USB" has the NUL here and gives kCannotOpen, while
  // "USB3" with two readers found gives kBadArgument.
  char c = portName[3];
  if (c < '1' || c > '9') return kCannotOpen;
  int n = c - '0';
  if (n > static_cast<int>(g_readers.size())) return kBadArgument;
  HANDLE h = OpenTerminal(g_readers[n - 1]);
  if (h == INVALID_HANDLE_VALUE) return kCannotOpen;
  // Index n matches the port digit, so "USB1" fills entry 1 from g_readers[0].
  g_table[n] = {AsInt(h), 1};
  g_lastOpened = AsInt(h);
  return g_lastOpened;
}

bool HandleIsValid(int handle) {
  if (handle <= 0) return false;
  if (g_singleMode) return handle == g_singleHandle;
  for (int n = 1; n < kMaxReaders; ++n)
    if (g_table[n].handle == handle) return g_table[n].inUse == 1;
  return false;
}

int CloseReader(int handle) {
  if (!HandleIsValid(handle)) return kBadHandle;
  BOOL closed;
  {
    ReaderLock lock;
    closed = CloseHandle(AsHandle(handle));
  }
  // After a failed close the record stays, and the handle still passes HandleIsValid.
  if (closed) {
    if (g_singleMode) {
      g_singleMode = false;
      g_singleHandle = 0;
    } else {
      for (int n = 1; n < kMaxReaders; ++n)
        if (g_table[n].handle == handle) g_table[n].inUse = 0;
    }
  }
  return 0;
}

int LastOpenedHandle() { return g_lastOpened; }

void SetLastOpenedHandle(int handle) { g_lastOpened = handle; }

}  // namespace tdla32

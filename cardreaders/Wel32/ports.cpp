// Reader handles and the two exchanges.
#include "ports.h"

#include "command.h"
#include "frame.h"

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/hid.h>
#include <w32/serial.h>
#include <w32/setupapi.h>
#include <w32/shared_segment.h>

#include <array>
#include <cstring>
#include <list>
#include <vector>

namespace wel32 {

uint8_t g_keypadPresent = 0;
int (*g_keypadInit)(int handle) = nullptr;

namespace {

// ---- PortList and UsbDeviceTable (per process) ----

std::mutex g_portsMutex;
std::list<PortEntry> g_ports;  // newest first

// Dropping the last reference does not close `device`; ClosePort does that before it empties the
// slot.
struct UsbDevice {
  HANDLE device = INVALID_HANDLE_VALUE;
  size_t payload = 1;  // input report length - 1
  DWORD firstReportMs = kHidFirstReportMs;
};
std::array<std::shared_ptr<UsbDevice>, kLastUsbHandle - kFirstUsbHandle + 1> g_usb;

std::shared_ptr<UsbDevice> UsbSlot(int handle) {
  // The caller must have checked the handle's range, since it becomes an array index. The returned
  // copy keeps the structure alive after the slot is emptied; null means the slot is not open.
  std::lock_guard<std::mutex> lock(g_portsMutex);
  return g_usb[handle - kFirstUsbHandle];
}

// A later report of one reply is expected right behind the first.
constexpr DWORD kHidNextReportMs = 1000;

// ---- Opening ----

bool SetUpSerial(HANDLE port, int baud) {
  if (!SetupComm(port, 2048, 2048)) return false;
  // The fields are read interval, read multiplier, read constant, write multiplier and write
  // constant. With both multipliers 0, a read or write gets 5 seconds whatever its length.
  COMMTIMEOUTS t{kSerialTimeoutMs, 0, kSerialTimeoutMs, 0, kSerialTimeoutMs};
  if (!SetCommTimeouts(port, &t)) return false;
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // Starting from the port's present state keeps the driver's values for the fields not set below.
  if (!GetCommState(port, &dcb)) return false;
  dcb.BaudRate = static_cast<DWORD>(baud);
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = 1;
  dcb.fParity = 0;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fOutX = 0;
  dcb.fInX = 0;
  dcb.fOutxCtsFlow = 0;
  dcb.fOutxDsrFlow = 0;
  return SetCommState(port, &dcb) != FALSE;
}

// The first present HID interface with 0471:`product`, opened unshared.
HANDLE FindTerminal(uint16_t product) {
  GUID hid;
  HidD_GetHidGuid(&hid);
  HDEVINFO set = SetupDiGetClassDevsW(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
  HANDLE found = INVALID_HANDLE_VALUE;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; found == INVALID_HANDLE_VALUE && SetupDiEnumDeviceInterfaces(set, nullptr, &hid, i, &data); ++i) {
    DWORD need = 0;
    // This call has no buffer and is expected to fail; it serves to learn the size, path included,
    // in `need`.
    SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &need, nullptr);
    if (need == 0) continue;
    std::vector<uint8_t> buffer(need);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
    // SetupAPI wants the size of the fixed structure here, not of the whole buffer, and fails the
    // call otherwise.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, need, nullptr, nullptr)) continue;
    HANDLE h = CreateFileW(detail->DevicePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // A terminal this user may not open, or that another process holds,
      // answers as none would; standard error tells which and why.
      uint16_t vendor = 0, id = 0;
      if (w32::hid::IdsOfPath(detail->DevicePath, &vendor, &id) && vendor == 0x0471 && id == product)
        w32::hid::ReportOpenFailure("Wel32", detail->DevicePath, GetLastError());
      continue;
    }
    HIDD_ATTRIBUTES a{};
    a.Size = sizeof a;
    if (HidD_GetAttributes(h, &a) && a.VendorID == 0x0471 && a.ProductID == product)
      found = h;
    else
      CloseHandle(h);
  }
  SetupDiDestroyDeviceInfoList(set);
  return found;
}

// ---- Exchanges ----

int SerialExchange(HANDLE port, const std::string& request, std::string* reply) {
  size_t sent = 0;
  while (sent < request.size()) {
    PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    DWORD done = 0;
    if (!WriteFile(port, request.data() + sent, static_cast<DWORD>(request.size() - sent), &done, nullptr) ||
        done == 0)
      return -1;
    sent += done;
  }
  ReplyAssembler reader;
  ReplyAssembler::State state = ReplyAssembler::kNeedMore;
  while (state == ReplyAssembler::kNeedMore) {
    uint8_t buf[1024];
    // Asking only for what the assembler still misses keeps ReadFile from waiting out its time-out
    // for bytes that will not come.
    DWORD want = static_cast<DWORD>(std::min(reader.Missing(), sizeof buf));
    DWORD got = 0;
    // A read that succeeds with no bytes is how a serial time-out shows.
    if (!ReadFile(port, buf, want, &got, nullptr) || got == 0) return -1;
    state = reader.Feed(buf, got);
  }
  if (state != ReplyAssembler::kDone) return -1;
  // Clears whatever trails the reply, so the next exchange does not start with it.
  PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
  *reply = reader.text();
  return 0;
}

// Cuts the bytes into feature reports: a zero report ID, then up to `payload` bytes, with zeros
// filling the last one. With a payload of 64, 100 bytes go out as 64 and then 36 plus 28 zeros.
bool SendReports(const UsbDevice& usb, const uint8_t* bytes, size_t n) {
  std::vector<uint8_t> report(usb.payload + 1);
  for (size_t off = 0; off < n; off += usb.payload) {
    std::fill(report.begin(), report.end(), 0);
    std::memcpy(report.data() + 1, bytes + off, std::min(usb.payload, n - off));
    // Drops input reports still queued from earlier, which would otherwise be read as the start of
    // this reply.
    HidD_FlushQueue(usb.device);
    if (!HidD_SetFeature(usb.device, report.data(), static_cast<ULONG>(report.size()))) return false;
  }
  return true;
}

int HidExchange(const UsbDevice& usb, const std::string& request, std::string* reply) {
  if (!SendReports(usb, reinterpret_cast<const uint8_t*>(request.data()), request.size())) return -1;
  ReplyAssembler reader;
  ReplyAssembler::State state = ReplyAssembler::kNeedMore;
  std::vector<uint8_t> report(usb.payload + 1);
  for (bool first = true; state == ReplyAssembler::kNeedMore; first = false) {
    DWORD read = 0;
    // The first report gets the long wait, as the terminal may still be working on the command;
    // the later ones get the short wait.
    DWORD err = w32::hid::ReadInputReport(usb.device, report.data(), static_cast<DWORD>(report.size()), &read,
                                          first ? usb.firstReportMs : kHidNextReportMs);
    if (err != ERROR_SUCCESS || read != report.size()) return -1;
    // Byte 0 is the report ID and not part of the reply.
    state = reader.Feed(report.data() + 1, usb.payload);
  }
  if (state != ReplyAssembler::kDone) return -1;
  *reply = reader.text();
  return 0;
}

// ---- SharedPortTable ----

constexpr int kNameCount = 28;
// Besides these two, a slot's code is 100 to 108, for a USB terminal.
constexpr int16_t kAutoCode = 1000;
constexpr int16_t kUnavailable = 1001;
const char kPortNames[kNameCount][5] = {"AUTO", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                        "COM7", "COM8", "COM9", "USB1", "USB2", "USB3", "USB4",
                                        "USB5", "USB6", "USB7", "USB8", "USB9", "LPT1", "LPT2",
                                        "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

// One port name's entry, at the same index as in kPortNames. A handle of -1 means that no open
// terminal is recorded.
struct SharedSlot {
  int16_t code;
  int16_t unused;
  int32_t handle;
};
struct SharedTable {
  int32_t word;
  SharedSlot slots[kNameCount];
};
// Processes built separately map the same 228 bytes, so the layout must not shift between them;
// hence the fixed-width fields.
static_assert(sizeof(SharedTable) == 4 + 28 * 8, "shared port table layout");

void InitTable(void* payload) {
  auto* t = static_cast<SharedTable*>(payload);
  t->word = 0;
  for (int i = 0; i < kNameCount; ++i) {
    int16_t code = kUnavailable;
    if (i == 0) code = kAutoCode;
    // Indexes 10 to 18 are USB1 to USB9 and get codes 100 to 108. The COM and LPT names keep
    // kUnavailable, so OpenByName refuses them with -8.
    if (i >= 10 && i <= 18) code = static_cast<int16_t>(100 + i - 10);
    t->slots[i] = {code, 0, -1};
  }
}

// Set up once, under the segment's lock, by the first process of the
// machine that loads the library, whatever user runs it.
w32::SharedSegment* Table() {
  // The first call in a process attaches the segment and later calls return the same pointer.
  // Callers test it for null before use.
  static std::shared_ptr<w32::SharedSegment> segment = [] {
    bool created = false;
    auto s = w32::SharedSegment::Open(L"Global\\Wel32.SharedPortTable", w32::SharedSegment::kUser, sizeof(SharedTable),
                                      true, [](void* p) { InitTable(p); }, &created);
    return s;
  }();
  return segment.get();
}

// Sends command 0x60 only to see whether the terminal answers: the reply is thrown away, and
// callers look just for a negative result.
int ProbeVersion(int handle) {
  uint8_t reply[kMaxReplyData];
  int length = 0;
  return Command(handle, 0x60, nullptr, 0, reply, &length);
}

}  // namespace

// ---- PortList ----

bool FindPort(int handle, PortEntry* entry) {
  std::lock_guard<std::mutex> lock(g_portsMutex);
  // The newest entry wins. This matters for USB, where the entry of a closed terminal stays listed
  // and opening the slot again adds another with the same handle.
  for (const PortEntry& e : g_ports)
    if (e.handle == handle) {
      if (entry) *entry = e;
      return true;
    }
  return false;
}

void AddPort(int handle, PortKind kind) {
  std::lock_guard<std::mutex> lock(g_portsMutex);
  PortEntry e;
  e.handle = handle;
  e.kind = kind;
  g_ports.push_front(e);
}

void RemovePort(int handle) {
  std::lock_guard<std::mutex> lock(g_portsMutex);
  for (auto it = g_ports.begin(); it != g_ports.end(); ++it)
    if (it->handle == handle) {
      g_ports.erase(it);
      return;
    }
}

// Going through unsigned fills the upper half of a 64-bit handle with zeros; a direct cast would
// spread the sign of a negative int into it.
HANDLE SerialHandle(int handle) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(static_cast<unsigned>(handle))); }

int OpenSerialPort(const char* path, int baud) {
  if (!path) return -1;
  HANDLE port = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (port == INVALID_HANDLE_VALUE) return -1;
  if (baud <= 0 || !SetUpSerial(port, baud)) {
    CloseHandle(port);
    return -1;
  }
  // The platform handle itself serves as the reader handle. Windows handles carry no more than 32
  // significant bits, so the int loses nothing and SerialHandle can restore it.
  int handle = static_cast<int>(reinterpret_cast<uintptr_t>(port));
  // Listed before the probe, because ClosePort works only on listed handles and has to undo the
  // opening if the probe fails.
  AddPort(handle, PortKind::kSerial);
  int probe = ProbeVersion(handle);
  if (probe < 0) {
    ClosePort(handle);
    return probe;
  }
  return handle;
}

int OpenUsbTerminal(int usbHandle) {
  HANDLE device = INVALID_HANDLE_VALUE;
  for (uint16_t product : {0x7003, 0x7002, 0x7004}) {
    device = FindTerminal(product);
    if (device != INVALID_HANDLE_VALUE) break;
  }
  if (device == INVALID_HANDLE_VALUE) return -39;
  PHIDP_PREPARSED_DATA pre = nullptr;
  HIDP_CAPS caps{};
  bool capsOk = HidD_GetPreparsedData(device, &pre) && HidP_GetCaps(pre, &caps) == HIDP_STATUS_SUCCESS;
  if (pre) HidD_FreePreparsedData(pre);
  // A usable input report has the report ID and at least one data byte.
  if (!capsOk || caps.InputReportByteLength < 2) {
    CloseHandle(device);
    return -39;
  }
  auto usb = std::make_shared<UsbDevice>();
  usb->device = device;
  usb->payload = std::max<size_t>(1, caps.InputReportByteLength - 1u);
  {
    std::lock_guard<std::mutex> lock(g_portsMutex);
    g_usb[usbHandle - kFirstUsbHandle] = usb;
  }
  AddPort(usbHandle, PortKind::kUsb);
  return usbHandle;
}

int ClosePort(int handle) {
  PortEntry e;
  if (!FindPort(handle, &e)) return -1;
  // Waits for a running exchange on this handle to end before closing it. RemovePort erases the
  // list's entry while the lock is held, and the copy in `e` keeps the mutex alive until it is
  // released.
  std::lock_guard<std::recursive_mutex> exchange(*e.exchange);
  if (e.kind == PortKind::kSerial) {
    if (!CloseHandle(SerialHandle(handle))) return -1;
    RemovePort(handle);
    return 0;
  }
  if (handle < kFirstUsbHandle || handle > kLastUsbHandle) return -2;
  std::shared_ptr<UsbDevice> usb = UsbSlot(handle);
  // The slot is empty, as after an earlier close: -36 here, whereas Exchange reports the same
  // state as -39.
  if (!usb) return -36;
  if (!CloseHandle(usb->device)) return -1;
  std::lock_guard<std::mutex> lock(g_portsMutex);
  g_usb[handle - kFirstUsbHandle].reset();
  // The PortList entry stays: later commands on it give -39.
  return 0;
}

int Exchange(int handle, const std::string& request, std::string* reply) {
  PortEntry e;
  if (!FindPort(handle, &e)) return -1;
  // The lock is recursive because dc_readmagcardall already holds it when it runs its command.
  std::lock_guard<std::recursive_mutex> exchange(*e.exchange);
  if (!RequestWellFormed(request)) return -1;
  if (e.kind == PortKind::kSerial) return SerialExchange(SerialHandle(handle), request, reply);
  if (handle < kFirstUsbHandle || handle > kLastUsbHandle) return -2;
  std::shared_ptr<UsbDevice> usb = UsbSlot(handle);
  if (!usb) return -39;
  return HidExchange(*usb, request, reply);
}

int WriteRaw(int handle, const uint8_t* bytes, size_t n) {
  PortEntry e;
  if (!FindPort(handle, &e)) return -1;
  std::lock_guard<std::recursive_mutex> exchange(*e.exchange);
  if (e.kind == PortKind::kSerial) {
    DWORD done = 0;
    return WriteFile(SerialHandle(handle), bytes, static_cast<DWORD>(n), &done, nullptr) && done == n ? 0 : -1;
  }
  if (handle < kFirstUsbHandle || handle > kLastUsbHandle) return -1;
  std::shared_ptr<UsbDevice> usb = UsbSlot(handle);
  // On USB the bytes must fill whole reports; other lengths are refused and not padded with zeros.
  if (!usb || n % usb->payload != 0) return -1;
  return SendReports(*usb, bytes, n) ? 0 : -1;
}

void AttachSharedTable() { Table(); }

std::mutex& MagStripeLock() {
  static std::mutex lock;
  return lock;
}

// ---- Names and the shared table ----

int PortNameIndex(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < kNameCount; ++i)
    if (std::strcmp(name, kPortNames[i]) == 0) return i;
  return -1;
}

int CheckHandle(int handle) {
  w32::SharedSegment* s = Table();
  // Free slots hold -1, so a negative handle has to be refused before the search or it would match
  // one of them.
  if (handle < 0 || !s) return -10;
  bool held = false;
  {
    // The lock ends with this block, before the probe: waiting for a silent terminal can take
    // seconds and would hold up every process that uses the table.
    w32::SharedSegmentLock lock(*s);
    auto* t = static_cast<SharedTable*>(s->payload());
    for (const SharedSlot& slot : t->slots) held = held || slot.handle == handle;
  }
  if (!held) return -10;
  return ProbeVersion(handle) < 0 ? -8 : 0;
}

// Gives back the handle recorded for the port when its terminal still answers, else forgets it and
// opens the terminal anew. An unknown name or a missing table gives -9, a port that can't be
// opened -8.
int OpenByName(int* handle, const char* name) {
  int index = PortNameIndex(name);
  w32::SharedSegment* s = Table();
  if (index < 0 || !s) return -9;
  auto* t = static_cast<SharedTable*>(s->payload());
  int16_t code;
  {
    w32::SharedSegmentLock lock(*s);
    code = t->slots[index].code;
  }
  if (code == -1) return -9;
  if (code == kUnavailable) return -8;
  // AUTO takes the code of USB1, so both names share slot 10; slot 0 itself keeps no handle.
  if (code == kAutoCode) code = 100;

  for (int i = 0; i < kNameCount; ++i) {
    int32_t stored;
    {
      w32::SharedSegmentLock lock(*s);
      if (t->slots[i].code != code) continue;
      stored = t->slots[i].handle;
    }
    if (stored == -1) continue;
    if (CheckHandle(stored) == 0) {
      if (handle) *handle = stored;
      return 0;
    }
    w32::SharedSegmentLock lock(*s);
    // The table was unlocked during the check, so another process may have stored a new handle
    // meanwhile. Only the one that failed is cleared.
    if (t->slots[i].handle == stored) t->slots[i].handle = -1;
  }

  // Codes 100 to 108 become the USB handles 180 to 188.
  int opened = OpenUsbTerminal(code + 80);
  if (opened < 0) return -8;
  {
    w32::SharedSegmentLock lock(*s);
    for (SharedSlot& slot : t->slots)
      if (slot.code == code) {
        slot.handle = opened;
        break;
      }
  }
  // Done only for a terminal opened here; a recorded handle returned above leaves the flag as it
  // was. The table lock is already released, because the pad can take long to answer.
  g_keypadPresent = (g_keypadInit && g_keypadInit(opened) == 0) ? 1 : 0;
  if (handle) *handle = opened;
  return 0;
}

int CloseByName(int handle) {
  // Only a handle that is in the table and whose terminal answers gets closed; otherwise the
  // check's -10 or -8 goes back and nothing changes.
  int check = CheckHandle(handle);
  if (check != 0) return check;
  w32::SharedSegment* s = Table();
  // No null test is needed: CheckHandle gives 0 only when the table is there.
  auto* t = static_cast<SharedTable*>(s->payload());
  if (ClosePort(handle) != 0) return -8;
  w32::SharedSegmentLock lock(*s);
  for (SharedSlot& slot : t->slots)
    if (slot.handle == handle) {
      // Frees the slot, so the next OpenByName opens the terminal afresh instead of checking a
      // closed handle.
      slot.handle = -1;
      break;
    }
  return 0;
}

}  // namespace wel32

/*
 * Finds the reader among the present HID interfaces and trades one request frame for one reply.
 * Open keeps separate read and write handles and the report length; Exchange needs them, writes
 * one output report and feeds input reports to a ReplyReassembly until the reply is whole. Handle,
 * write and read failures are shown in message boxes, and callers learn of them just as false. The
 * exports share one reader object, so a new Open replaces the device of the one before.
 */
#include "usb_hid.h"

#include "reply_reassembly.h"

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/hid.h>
#include <w32/setupapi.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

namespace pelox {

namespace {

void Show(const wchar_t* text) { MessageBoxW(nullptr, text, L"", MB_OK); }

void ShowCode(const wchar_t* format, DWORD code) {
  wchar_t text[64];
  std::swprintf(text, 64, format, static_cast<int>(code));
  Show(text);
}

// Tests shorten the wait for a stalled reader; the reader itself keeps 10 s.
DWORD ReportWait() {
  const char* env = std::getenv("PELOX_REPORT_WAIT_MS");
  return env && *env ? static_cast<DWORD>(std::strtoul(env, nullptr, 10)) : kReportWaitMs;
}

}  // namespace

CUsbHid::~CUsbHid() { Close(); }

// Resetting the handles makes a second Close do nothing, and the zero lengths make a following
// Open without a match fail.
void CUsbHid::Close() {
  if (write_ != INVALID_HANDLE_VALUE) CloseHandle(write_);
  if (read_ != INVALID_HANDLE_VALUE) CloseHandle(read_);
  write_ = read_ = INVALID_HANDLE_VALUE;
  inputReportLength_ = payloadLength_ = 0;
}

bool CUsbHid::Open(int vendor, int product) {
  Close();
  GUID hid;
  HidD_GetHidGuid(&hid);
  HDEVINFO set = SetupDiGetClassDevsA(&hid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return false;
  bool matched = false;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD i = 0; !matched && SetupDiEnumDeviceInterfaces(set, nullptr, &hid, i, &data); ++i) {
    DWORD need = 0;
    // Called without a buffer just to learn the size; its failure is expected, and `need` is what
    // counts.
    SetupDiGetDeviceInterfaceDetailA(set, &data, nullptr, 0, &need, nullptr);
    if (need == 0) continue;
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[need]);
    if (!buffer) {
      Show(L"内存不足!");
      SetupDiDestroyDeviceInfoList(set);
      return false;
    }
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.get());
    // The size of the fixed structure, not of the allocated buffer, which is longer by the path.
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, &data, detail, need, nullptr, nullptr)) continue;
    // Access 0 is enough to ask for the ids and leaves reading and writing to the opens below.
    HANDLE probe = CreateFileA(detail->DevicePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
      // A reader this user may not open answers as no reader would;
      // standard error tells which device and why.
      const DWORD error = GetLastError();
      const std::wstring path = w32::Utf8ToWide(detail->DevicePath);
      uint16_t v = 0, p = 0;
      if (w32::hid::IdsOfPath(path, &v, &p) && v == (vendor & 0xFFFF) && p == (product & 0xFFFF))
        w32::hid::ReportOpenFailure("PeloxGambitDll", path, error);
      continue;
    }
    HIDD_ATTRIBUTES a{};
    a.Size = sizeof a;
    // The ids are 16 bits wide, so the upper half of the arguments is masked off: 0x7FFF1A2B
    // matches 0x1A2B.
    bool same = HidD_GetAttributes(probe, &a) && a.VendorID == (vendor & 0xFFFF) && a.ProductID == (product & 0xFFFF);
    CloseHandle(probe);
    if (!same) continue;
    // Set before the real opens, so the search ends at the first matching device even if they
    // fail.
    matched = true;
    read_ = CreateFileA(detail->DevicePath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                        0, nullptr);
    if (read_ == INVALID_HANDLE_VALUE) {
      Show(L"读访问打开设备失败!");
    } else {
      PHIDP_PREPARSED_DATA pre = nullptr;
      if (!HidD_GetPreparsedData(read_, &pre)) {
        SetupDiDestroyDeviceInfoList(set);
        return false;
      }
      HIDP_CAPS caps{};
      HidP_GetCaps(pre, &caps);
      HidD_FreePreparsedData(pre);
      inputReportLength_ = caps.InputReportByteLength;
    }
    write_ = CreateFileA(detail->DevicePath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    if (write_ == INVALID_HANDLE_VALUE) Show(L"写访问打开设备失败!");
  }
  SetupDiDestroyDeviceInfoList(set);
  // The report length counts the leading report id byte, so 65 gives a payload of 64. The test for
  // zero keeps the subtraction from wrapping to 65535.
  payloadLength_ = inputReportLength_ ? static_cast<uint16_t>(inputReportLength_ - 1) : 0;
  return matched && payloadLength_ != 0;
}

bool CUsbHid::Exchange(const uint8_t (&frame)[kRequestFrame], size_t capacity, std::vector<uint8_t>* reply) {
  reply->clear();
  uint8_t report[kOutputReport] = {0};
  // Byte 0 stays 0 as the report id; the bytes after the frame remain zero padding.
  std::copy(frame, frame + kRequestFrame, report + 1);
  if (write_ == INVALID_HANDLE_VALUE) {
    Show(L"无效的写报告句柄!");
    return false;
  }
  DWORD written = 0;
  if (!WriteFile(write_, report, sizeof report, &written, nullptr)) {
    DWORD code = GetLastError();
    // Codes 0 and 997 do not count as a failed send; the exchange goes on to the read.
    if (code != 0 && code != 997) {
      ShowCode(L"发送失败，错误代码：%d", code);
      if (code == 1) Show(L"该设备不支持WriteFile函数。");
      return false;
    }
  }
  if (read_ == INVALID_HANDLE_VALUE) {
    Show(L"无效的读报告句柄!");
    return false;
  }
  ReplyReassembly reassembly(capacity);
  std::vector<uint8_t> input(inputReportLength_);
  DWORD wait = ReportWait();
  for (;;) {
    DWORD got = 0;
    // The wait applies to each report anew, so a reply of many reports may take longer than one
    // wait in total.
    DWORD code = w32::hid::ReadInputReport(read_, input.data(), static_cast<DWORD>(input.size()), &got, wait);
    if (code != ERROR_SUCCESS) {
      ShowCode(L"读取失败，错误代码：%d", code == ERROR_TIMEOUT ? kErrorTimeout : code);
      return false;
    }
    // Drops the report id byte. A report with nothing after it gives 0 bytes, which is bad as the
    // start of a reply and adds nothing later on.
    size_t n = got > 1 ? std::min<size_t>(got - 1, payloadLength_) : 0;
    ReplyReassembly::State s = reassembly.Feed(input.data() + 1, n);
    if (s == ReplyReassembly::kBad) return false;
    if (s == ReplyReassembly::kDone) break;
  }
  *reply = reassembly.reply();
  return true;
}

// Created at the first call and kept until the process or library ends, when the destructor closes
// the handles.
CUsbHid& TheReader() {
  static CUsbHid reader;
  return reader;
}

}  // namespace pelox

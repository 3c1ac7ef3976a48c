// CUsbHid: the one reader connection of the process (write and read
// handles and the report lengths) and the exchange of one request.
#pragma once

#include <w32/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelox {

constexpr size_t kRequestFrame = 17;
constexpr size_t kOutputReport = 65;
// Each input report of a reply is awaited at most this long.
constexpr DWORD kReportWaitMs = 10000;
constexpr DWORD kErrorTimeout = 1460;

class CUsbHid {
 public:
  CUsbHid() = default;
  virtual ~CUsbHid();
  CUsbHid(const CUsbHid&) = delete;
  CUsbHid& operator=(const CUsbHid&) = delete;

  // OpenHidDevice: true when a device of vendor:product was found and its
  // payload length is not 0. A reader already open is closed first.
  bool Open(int vendor, int product);
  void Close();
  // SamExchange: sends one request frame and reassembles the reply into
  // `reply` (at most `capacity` bytes); false on any failure.
  bool Exchange(const uint8_t (&frame)[kRequestFrame], size_t capacity, std::vector<uint8_t>* reply);

 private:
  HANDLE write_ = INVALID_HANDLE_VALUE;
  HANDLE read_ = INVALID_HANDLE_VALUE;
  uint16_t inputReportLength_ = 0;
  uint16_t payloadLength_ = 0;
};

CUsbHid& TheReader();

}  // namespace pelox

// Contactless cards: type selection, detection, activation, APDUs (with
// waiting-time extensions and slow polling) and the ID card primitives.
#include "contactless.h"

#include "exports.h"
#include "pacer.h"
#include "readers.h"
#include "transport.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace tdla32;

namespace {

constexpr int kMarkers = -1;
constexpr int kMalformed = -100;
constexpr int kRefused = -20;
constexpr int kNoCard = -2;

// A card's pending waiting-time extension: the next APDU request answers
// it instead of carrying the caller's APDU. Changed under the reader lock.
struct Extension {
  bool pending = false;
  uint8_t protocol = 0;
  uint8_t wtxm = 0;
} g_extension;

bool MarkersOk(const Report& r) { return r[1] == 0x02 && r[2] == 0x02; }

// A command whose answer is its status byte.
int StatusCommand(int handle, uint8_t command, const uint8_t* data, size_t size, int markerCode) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!RunFirstReport(AsHandle(handle), command, data, size, &r) || !MarkersOk(r)) return markerCode;
  return r[3];
}

// Power-on of type A or B: one-byte length in byte 4, answer from byte 5.
int PowerOn(int handle, uint8_t command, unsigned char* answer) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!RunFirstReport(AsHandle(handle), command, nullptr, 0, &r) || !MarkersOk(r)) return kMarkers;
  if (r[3] != 0) return kRefused;
  size_t n = r[4];
  if (n > kReportSize - 5) return kMarkers;  // claims more than the report holds
  if (answer) memcpy(answer, r.data() + 5, n);
  return static_cast<int>(n);
}

std::vector<uint8_t> ApduRequest(const unsigned char* apdu, int length) {
  if (g_extension.pending) {
    g_extension.pending = false;
    return {0x00, g_extension.protocol, g_extension.wtxm};
  }
  std::vector<uint8_t> data{0x00, 0x00};
  if (length > 0) data.insert(data.end(), apdu, apdu + length);
  return data;
}

// The response of an APDU reply: L counts two protocol bytes (6, 7) and
// the response from byte 8; a chained reply continues 31 bytes a report.
int DeliverApdu(HANDLE device, const Report& first, unsigned char* response) {
  size_t L = first[1] == 0x82 ? (first[4] | (first[5] << 8)) : first[4];
  if (L < 2) return kMarkers;
  size_t n = L - 2;
  size_t head = std::min<size_t>(n, kReportSize - 8);
  if (first[1] != 0x82 && n > head) return kMarkers;  // a short reply cannot hold it
  std::vector<uint8_t> out(first.begin() + 8, first.begin() + 8 + head);
  if (first[1] == 0x82) {
    size_t more = ContinuationCount(n, head);
    size_t last = more ? n - head - (more - 1) * kContinuationData : 0;
    if (!ReadContinuations(device, more, last, &out)) return kMarkers;
  }
  if (response && !out.empty()) memcpy(response, out.data(), out.size());
  return static_cast<int>(n);
}

bool ApduArgumentsOk(int length, const unsigned char* apdu) {
  return length >= 0 && static_cast<size_t>(length) + 2 <= kMaxRequestData && (length == 0 || apdu);
}

// Status 0 and a complete answer, for the polls of the slow APDU.
bool Answered(const Report& r) { return (r[1] == 0x02 || r[1] == 0x82) && r[3] == 0; }

}  // namespace

namespace tdla32 {

int ReadIdRecord(int handle, unsigned char* out, size_t capacity) {
  bool tooLong = false;
  Exchange ex = RunExchange(AsHandle(handle), 0xB4, nullptr, 0, capacity, &tooLong);
  if (ex.outcome != Exchange::kDone) return kBadHandle;
  if (ex.first[3] != 0 || tooLong) return kRefused;
  if (out && !ex.data.empty()) memcpy(out, ex.data.data(), std::min(ex.data.size(), capacity));
  return static_cast<int>(std::min(ex.data.size(), capacity));
}

}  // namespace tdla32

TDLA32_API int PICC_Reader_SetTypeA(int handle) {
  const uint8_t a = 'A';
  return StatusCommand(handle, 0x87, &a, 1, kMarkers);
}

TDLA32_API int PICC_Reader_SetTypeB(int handle) {
  const uint8_t b = 'B';
  return StatusCommand(handle, 0x87, &b, 1, kMarkers);
}

TDLA32_API int PICC_Reader_FindCard(int handle) { return StatusCommand(handle, 0x40, nullptr, 0, kMarkers); }

TDLA32_API int PICC_Reader_Request(int handle) { return StatusCommand(handle, 0x41, nullptr, 0, kMalformed); }

TDLA32_API int PICC_Reader_Select(int handle, unsigned char cardType) {
  return StatusCommand(handle, cardType == 'A' ? 0x43 : 0x8A, nullptr, 0, kMalformed);
}

TDLA32_API int PICC_Reader_anticoll(int handle, unsigned char* uid) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!RunFirstReport(AsHandle(handle), 0x42, nullptr, 0, &r) || !MarkersOk(r)) return kMalformed;
  if (r[3] != 0) return r[3];
  size_t n = r[4];
  if (n > kReportSize - 5) return kMalformed;
  if (uid) memcpy(uid, r.data() + 5, n);
  return 0;
}

TDLA32_API int PICC_Reader_PowerOnTypeA(int handle, unsigned char* answer) { return PowerOn(handle, 0x85, answer); }

TDLA32_API int PICC_Reader_PowerOnTypeB(int handle, unsigned char* answer) { return PowerOn(handle, 0x88, answer); }

TDLA32_API int PICC_Reader_Application(int handle, int apduLength, const unsigned char* apdu,
                                       unsigned char* response) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!ApduArgumentsOk(apduLength, apdu)) return kBadArgument;
  HANDLE device = AsHandle(handle);
  Pacer& pacer = CurrentPacer();
  ReaderLock lock;  // held across the extension answers
  const uint64_t start = pacer.NowMs();
  for (;;) {
    std::vector<uint8_t> data = ApduRequest(apdu, apduLength);
    const bool chained = data.size() > 25;
    Report first;
    if (!SendReports(device, BuildRequest(0x86, data.data(), data.size())) || !ReadReport(device, &first))
      return kMarkers;
    if (first[2] != 0x02) return kMarkers;
    if (first[3] != 0) return kRefused;
    if (chained || (first[7] & 0xF0) != 0xF0) return DeliverApdu(device, first, response);
    // The card asks for more time: answer it, for at most the slow APDU's
    // budget, in a loop rather than by recursion.
    if (pacer.NowMs() - start >= static_cast<uint64_t>(kApduBudgetMs)) {
      g_extension.pending = false;
      return kMarkers;
    }
    g_extension = {true, first[7], first[8]};
  }
}

TDLA32_API int PICC_Reader_ApplicationLong(int handle, int apduLength, const unsigned char* apdu,
                                           unsigned char* response) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!ApduArgumentsOk(apduLength, apdu)) return kBadArgument;
  HANDLE device = AsHandle(handle);
  {
    ReaderLock lock;
    std::vector<uint8_t> data = ApduRequest(apdu, apduLength);
    if (!SendReports(device, BuildRequest(0x86, data.data(), data.size()))) return kMarkers;
  }
  Pacer& pacer = CurrentPacer();
  const uint64_t start = pacer.NowMs();
  while (pacer.NowMs() - start < static_cast<uint64_t>(kApduBudgetMs)) {
    pacer.Pause(kPollMs);  // the lock is free during the pause
    ReaderLock lock;
    Report r;
    if (!ReadReport(device, &r)) return kMarkers;
    if (Answered(r)) return DeliverApdu(device, r, response);
  }
  const uint8_t cancel = 0x01;
  Report ignored;
  RunFirstReport(device, 0xB3, &cancel, 1, &ignored);
  return 0;
}

TDLA32_API int PICC_Reader_ID_Request(int handle) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!RunFirstReport(AsHandle(handle), 0xB0, nullptr, 0, &r) || r[2] != 0x02) return kMalformed;
  return r[3] == 0 ? 0 : kNoCard;
}

TDLA32_API int PICC_Reader_ID_Select(int handle) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!RunFirstReport(AsHandle(handle), 0xB1, nullptr, 0, &r) || r[2] != 0x02) return kMalformed;
  return r[3] == 0 ? 0 : kNoCard;
}

TDLA32_API int PICC_Reader_ID_ReadUID(int handle, unsigned char* out) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!RunFirstReport(AsHandle(handle), 0x12, nullptr, 0, &r) || r[2] != 0x02) return kMalformed;
  if (r[3] != 0 || r[1] != 0x02) return kNoCard;
  size_t n = r[4];
  if (n > kFirstReplyData) return kMalformed;
  if (out) memcpy(out, r.data() + 6, n);
  return static_cast<int>(n) - 2;
}

TDLA32_API int PICC_Reader_ID_Read(int handle, unsigned char* out) {
  if (!HandleIsValid(handle)) return kBadHandle;
  return ReadIdRecord(handle, out, kRecordBuffer);
}

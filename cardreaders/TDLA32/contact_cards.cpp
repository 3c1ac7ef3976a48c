// Contact CPU cards: power-on (with PPS), warm reset, power-off, status,
// APDUs and the card parameters.
#include "contact_cards.h"

#include "exports.h"
#include "readers.h"
#include "transport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tdla32 {

namespace {

// Callers tell the failures apart by these values: -4 is a power-on that gave no usable ATR, -20 a
// status byte other than 0 after an APDU.
constexpr int kReadFailed = -4;
constexpr int kRefused = -20;
constexpr int kPpsRejected = -1;
constexpr int kMalformed = -100;

// One value for the whole process, not one per handle or slot. 0 means nothing is pending;
// ExchangeApdu uses the delay up and sets it back to 0.
uint8_t g_powerOffDelay = 0;

// Byte 1 is 0x82 in a chained reply, so this test also turns away replies that go on in further
// reports.
bool MarkersOk(const Report& r) { return r[1] == 0x02 && r[2] == 0x02; }

// A send-only command: the terminal queues no reply for it.
bool SendOnly(HANDLE device, uint8_t command, const std::vector<uint8_t>& data) {
  ReaderLock lock;
  return SendReports(device, BuildRequest(command, data.data(), data.size()));
}

// 0x74/0x75: copies the ATR and returns its length, or -4.
int PowerOnExchange(HANDLE device, uint8_t command, int slot, unsigned char* atr) {
  // Power-on uses its own code table, because slots 0x21 to 0x34 need another code and parameter
  // than SlotCode gives.
  const PowerOnCode c = PowerOnCodeOf(slot);
  const uint8_t data[2] = {c.code, c.parameter};
  Report r;
  if (!RunFirstReport(device, command, data, 2, &r) || !MarkersOk(r) || r[3] != 0) return kReadFailed;
  // The ATR starts at byte 5, after the length in byte 4. A length beyond the rest of the report
  // is refused, so the copy stays inside r.
  size_t n = r[4];
  if (n > kReportSize - 5) return kReadFailed;
  if (atr) memcpy(atr, r.data() + 5, n);
  return static_cast<int>(n);
}

}  // namespace

// 0x00 stands for an unknown slot; PowerOnCodeOf relies on this to detect a slot outside the
// table.
uint8_t SlotCode(int slot) {
  switch (slot) {
    case 0x01: return 0x0C;
    case 0x02: return 0x11;
    case 0x11: return 0x0D;
    case 0x12: return 0x0E;
    case 0x13: return 0x0F;
    case 0x14: return 0x10;
    default: return 0x00;
  }
}

// Slots 0x21 to 0x34 are the basic slots plus 0x20, and their codes are the basic codes with the
// top bit set: slot 0x01 gives 0x0C, slot 0x21 gives 0x8C. A slot added to one table has to be
// considered for the other.
PowerOnCode PowerOnCodeOf(int slot) {
  switch (slot) {
    case 0x21: return {0x8C, 0x13};
    case 0x22: return {0x91, 0x13};
    case 0x31: return {0x8D, 0x13};
    case 0x32: return {0x8E, 0x13};
    case 0x33: return {0x8F, 0x13};
    case 0x34: return {0x90, 0x13};
    default: break;
  }
  uint8_t code = SlotCode(slot);
  if (code != 0) return {code, 0x40};
  // An unknown slot is still sent, with code 0x00; its parameter depends on which side of 0x20 the
  // number lies.
  return {0x00, static_cast<uint8_t>(slot <= 0x20 ? 0x40 : 0x13)};
}

void SetPendingPowerOffDelay(uint8_t delay) { g_powerOffDelay = delay; }
uint8_t PendingPowerOffDelay() { return g_powerOffDelay; }

// Walks the interface bytes in ISO 7816-3 order. A default plan means that neither PPS nor the
// clock command follows, which is also the result for an ATR too short to hold TA1.
AtrPlan PlanForAtr(const uint8_t* atr, size_t length) {
  AtrPlan plan;
  if (length < 3) return plan;
  const uint8_t t0 = atr[1];
  // The low half of T0 counts the historical bytes and bit 0x10 announces TA1. Without either, the
  // card stays at its default speed.
  if ((t0 & 0x0F) == 0 || !(t0 & 0x10)) return plan;
  const uint8_t ta1 = atr[2];
  if (ta1 == 0x96) return plan;
  // The value is kept in the plan even when no PPS is sent, because the clock command carries it
  // too.
  plan.pps1 = ta1 == 0x95 ? 0x94 : ta1;
  if (t0 & 0x80) {
    // TD1 follows whichever of TB1 and TC1 are present. With T0 = 0xF5 both are, so TD1 is at 3 +
    // 1 + 1 = 5; with T0 = 0x95 neither is, and it is at 3.
    size_t at = 3 + ((t0 & 0x20) ? 1 : 0) + ((t0 & 0x40) ? 1 : 0);  // TD1
    if (at >= length) return AtrPlan{};  // the ATR ends before its TD1
    const uint8_t td1 = atr[at];
    if (td1 & 0x10) {  // TA2: specific mode, no PPS
      if (at + 1 >= length) return AtrPlan{};
      const uint8_t ta2 = atr[at + 1];
      // With bit 0x10 of TA2 clear, the card takes its speed from TA1, and the clock command
      // follows when the upper half of pps1 is 1 or 9. A pps1 of 0x94 qualifies, 0x18 does too,
      // 0x38 does not.
      if (!(ta2 & 0x10)) plan.clock = (plan.pps1 >> 4) == 0x1 || (plan.pps1 >> 4) == 0x9;
      return plan;
    }
    // TD1 without TA2: the PPS goes out but its answer is not examined, so checkAnswer stays
    // false.
    plan.negotiate = plan.clock = true;
    return plan;
  }
  plan.negotiate = plan.clock = plan.checkAnswer = true;
  return plan;
}

// The request is the slot code, a 0x00 byte and the APDU. Le is dropped by comparing the length
// with Lc + 5: a 13-byte APDU with Lc = 7 is sent as 12 bytes, while one of exactly 12 bytes is
// sent unchanged.
int ExchangeApdu(int handle, int slot, int length, const unsigned char* apdu, unsigned char* response,
                 size_t capacity) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (length < 0 || static_cast<size_t>(length) + 2 > kMaxRequestData || (length > 0 && !apdu)) return kBadArgument;
  // A case-4 APDU travels without its Le.
  if (length > 5 && length != apdu[4] + 5) --length;
  std::vector<uint8_t> data{SlotCode(slot), 0x00};
  data.insert(data.end(), apdu, apdu + length);
  // The delay takes the place of the slot code and the zero byte, and this fits a request of at
  // most 25 bytes, that is 23 APDU bytes. A longer APDU leaves the delay pending for a later one.
  if (g_powerOffDelay != 0 && data.size() <= 25) {
    data[0] = 0x9C;
    data[1] = g_powerOffDelay;
    g_powerOffDelay = 0;
  }
  bool tooLong = false;
  Exchange ex = RunExchange(AsHandle(handle), 0x72, data.data(), data.size(), capacity, &tooLong);
  // A reply claiming more than its report holds cannot be read whole.
  if (ex.outcome != Exchange::kDone || (ex.first[3] == 0 && ex.overclaims)) return kBadHandle;
  if (ex.first[3] != 0) return kRefused;
  // Tested before the copy, so the caller's buffer gets the whole response or nothing.
  if (tooLong || ex.data.size() > capacity) return kResponseTooLong;
  if (response && !ex.data.empty()) memcpy(response, ex.data.data(), ex.data.size());
  return static_cast<int>(ex.data.size());
}

}  // namespace tdla32

using namespace tdla32;

// Returns the ATR length once the cold power-on worked; a failed PPS exchange or clock command
// does not change that result, a rejected PPS answer does.
TDLA32_API int ICC_Reader_pre_PowerOn(int handle, int slot, unsigned char* atr) {
  if (!HandleIsValid(handle)) return kBadHandle;
  HANDLE device = AsHandle(handle);
  ReaderLock lock;  // power-on, PPS and clock under one hold
  // The plan needs the ATR even when the caller passes no buffer, so it is read into a local copy
  // first.
  uint8_t local[kReportSize] = {0};
  int n = PowerOnExchange(device, 0x74, slot, local);
  if (n < 0) return n;
  // Copied before the negotiation, so the caller has the ATR even when kPpsRejected is returned.
  if (atr) memcpy(atr, local, static_cast<size_t>(n));
  const AtrPlan plan = PlanForAtr(local, static_cast<size_t>(n));
  const uint8_t code = SlotCode(slot);
  if (plan.negotiate) {
    // PPSS, PPS0 announcing PPS1 with protocol T=0, PPS1, and the check byte that makes the XOR of
    // all four 0. For pps1 = 0x94 the check byte is 0xFF ^ 0x10 ^ 0x94 = 0x7B.
    const uint8_t pps[4] = {0xFF, 0x10, plan.pps1, static_cast<uint8_t>(0xFF ^ 0x10 ^ plan.pps1)};
    std::vector<uint8_t> data{code, 0x00, pps[0], pps[1], pps[2], pps[3]};
    Exchange ex = RunExchange(device, 0x72, data.data(), data.size(), kReportSize * 4);
    if (plan.checkAnswer && ex.outcome == Exchange::kDone && ex.first[3] == 0) {
      const uint8_t low = plan.pps1 & 0x0F;
      const bool checked = low == 2 || low == 3 || low == 4 || low == 8;
      if (checked && ex.data.size() >= 2 && ex.data[0] != 0xFF && (ex.data[1] & 0x0F) != (pps[1] & 0x0F))
        return kPpsRejected;
    }
  }
  // SendOnly takes the reader lock that this function already holds, so ReaderLock has to allow
  // nested use by one thread.
  if (plan.clock) SendOnly(device, 0x7A, {code, 0x00, plan.pps1});
  return n;
}

// A warm reset only fetches the ATR; no PPS or clock command follows it.
TDLA32_API int ICC_Reader_hot_PowerOn(int handle, int slot, unsigned char* atr) {
  if (!HandleIsValid(handle)) return kBadHandle;
  return PowerOnExchange(AsHandle(handle), 0x75, slot, atr);
}

TDLA32_API int ICC_Reader_PowerOn(int handle, int slot, unsigned char* atr) {
  int rc = ICC_Reader_pre_PowerOn(handle, slot, atr);
  // An ATR length of 0 counts as a failure as well, so the warm reset is tried for every result
  // that is not positive, a rejected PPS included.
  return rc > 0 ? rc : ICC_Reader_hot_PowerOn(handle, slot, atr);
}

TDLA32_API int ICC_Reader_PowerOnHEX(int handle, int slot, char* hex) {
  unsigned char atr[kReportSize] = {0};
  int rc = ICC_Reader_PowerOn(handle, slot, atr);
  if (rc < 1) return rc;
  if (hex) HexToStr(atr, rc, hex);
  // The result counts hex characters, two for each ATR byte; an ATR of 19 bytes gives 38.
  return 2 * rc;
}

TDLA32_API int ICC_Reader_PowerOff(int handle, int slot) {
  if (!HandleIsValid(handle)) return kBadHandle;
  ReaderLock lock;
  Report r;
  HANDLE device = AsHandle(handle);
  // The lock covers both calls, so no other holder of it can take this reply. The raw status byte
  // is then returned without a marker check.
  if (!SendReports(device, {BuildIrregularRequest(0x73, SlotCode(slot))}) || !ReadReport(device, &r))
    return kBadHandle;
  return r[3];
}

TDLA32_API int ICC_Reader_GetStatus(int handle, int slot) {
  if (!HandleIsValid(handle)) return kBadHandle;
  ReaderLock lock;
  Report r;
  HANDLE device = AsHandle(handle);
  if (!SendReports(device, {BuildIrregularRequest(0x77, SlotCode(slot))}) || !ReadReport(device, &r) ||
      !MarkersOk(r))
    return kMalformed;
  // Statuses 1 and 2 become negative results; every other status is reported as 0.
  if (r[3] == 1) return -3;
  if (r[3] == 2) return -2;
  return 0;
}

TDLA32_API int ICC_Reader_Application(int handle, int slot, int length, const unsigned char* apdu,
                                      unsigned char* response) {
  // SIZE_MAX switches the capacity check off, so the caller's buffer must be large enough for
  // whatever the card returns.
  return ExchangeApdu(handle, slot, length, apdu, response, SIZE_MAX);
}

TDLA32_API int ICC_Reader_ApplicationHEX(int handle, int slot, const char* apduHex, char* responseHex) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!apduHex) return kBadArgument;
  const size_t chars = strlen(apduHex);
  if (chars % 2 != 0) return kBadArgument;
  // The extra byte keeps the vector from being empty when there are no digits.
  std::vector<unsigned char> apdu(chars / 2 + 1);
  StrToHex(apduHex, static_cast<int>(chars), apdu.data());
  std::vector<unsigned char> response(0x10000);
  int rc = ExchangeApdu(handle, slot, static_cast<int>(chars / 2), apdu.data(), response.data(), response.size());
  // The internal code of ExchangeApdu does not leave the library; callers see -20.
  if (rc == kResponseTooLong) return kRefused;
  if (rc < 1) return rc;
  if (responseHex) HexToStr(response.data(), rc, responseHex);
  return 2 * rc;
}

TDLA32_API int ICC_SetCpupara(int handle, int slot, unsigned char first, unsigned char second) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // No reply is read, and the result of the send is dropped, so 0 says only that the handle was
  // valid.
  SendOnly(AsHandle(handle), 0x76, {SlotCode(slot), first, second});
  return 0;
}

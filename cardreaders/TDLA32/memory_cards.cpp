/*
 * Turns memory-card operations into terminal commands and maps the replies to return codes. A
 * request is checked, packed low byte first, then usually passed to a helper chosen by the shape
 * of the reply: bare status, power-on answer, read data or write acknowledgement. The SLE calls
 * take their command bytes, limits and field widths from a SleFamily, while the EEPROM calls use
 * fixed commands and put the card kind first. Nothing is remembered between calls, so each one
 * stands on its handle and arguments alone.
 */
#include "memory_cards.h"

#include "readers.h"
#include "transport.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tdla32 {

const SleFamily kSle4442{0x50, 1, 255, 256, 3, 32, 4, 1, true, -1, true};
const SleFamily kSle4428{0x60, 2, 1024, 1025, 2, 1024, 128, 2, false, -100, false};

namespace {

constexpr int kMalformed = -100;
constexpr int kRefused = -20;
constexpr int kCounterRefused = -1;

// The order matters: each value is added to the family's base to form the command, so base 0x60
// gives 0x62 for kRead and 0x68 for kCount. Inserting or moving an entry changes the commands
// sent.
enum Offset : uint8_t { kOn, kOff, kRead, kWrite, kVerify, kChange, kReadProtect, kWriteProtect, kCount };

bool MarkersOk(const Report& r) { return r[1] == 0x02 && r[2] == 0x02; }

// Low byte first: 0x0123 in two bytes becomes 23 01. A one-byte field keeps only the low eight
// bits, so callers must check the range beforehand.
void PutField(std::vector<uint8_t>* out, int value, int bytes) {
  out->push_back(static_cast<uint8_t>(value));
  if (bytes == 2) out->push_back(static_cast<uint8_t>(value >> 8));
}

// A command answered by its status byte.
int StatusOnly(int handle, uint8_t command, const std::vector<uint8_t>& data) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!RunFirstReport(AsHandle(handle), command, data.data(), data.size(), &r) || !MarkersOk(r)) return kMalformed;
  // The terminal's status is passed on unchanged, so a refusal is a positive number and cannot be
  // confused with kMalformed.
  return r[3];
}

// Power-on: one-byte length in byte 4, the answer from byte 5.
int PowerOnCommand(int handle, uint8_t command, const std::vector<uint8_t>& data, unsigned char* answer) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!RunFirstReport(AsHandle(handle), command, data.data(), data.size(), &r) || !MarkersOk(r)) return kMalformed;
  if (r[3] != 0) return r[3];
  // The length byte comes from the reply and may exceed what one report holds, so it is cut to the
  // bytes actually present. The caller's buffer must have room for that many.
  size_t n = std::min<size_t>(r[4], kReportSize - 5);
  if (answer) memcpy(answer, r.data() + 5, n);
  return 0;
}

// A read of the general layout (length in bytes 4-5, data from byte 6,
// chained); at most `capacity` bytes reach `out`.
int ReadCommand(int handle, uint8_t command, const std::vector<uint8_t>& data, unsigned char* out,
                size_t capacity, bool checkMarkers = true) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Exchange ex = RunExchange(AsHandle(handle), command, data.data(), data.size());
  if (ex.outcome != Exchange::kDone) return kMalformed;
  // Byte 2 is checked before the status but byte 1 only after it, so a refusal keeps its status
  // code even when byte 1 is unexpected. Byte 1 may also be 0x82 here, which MarkersOk would
  // reject.
  if (checkMarkers && ex.first[2] != 0x02) return kMalformed;
  if (ex.first[3] != 0) return ex.first[3];
  if (checkMarkers && ex.first[1] != 0x02 && ex.first[1] != 0x82) return kMalformed;
  size_t n = std::min(ex.data.size(), capacity);
  if (out && n) memcpy(out, ex.data.data(), n);
  return 0;
}

// A write: the terminal's refusal is -20.
int WriteCommand(int handle, uint8_t command, const std::vector<uint8_t>& data, int markerCode) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!RunFirstReport(AsHandle(handle), command, data.data(), data.size(), &r) || !MarkersOk(r)) return markerCode;
  return r[3] == 0 ? 0 : kRefused;
}

}  // namespace

int SlePowerOn(const SleFamily& f, int handle, unsigned char* answer) {
  return PowerOnCommand(handle, f.base + kOn, {}, answer);
}

int SlePowerOff(const SleFamily& f, int handle) { return StatusOnly(handle, f.base + kOff, {}); }

int SleRead(const SleFamily& f, int handle, int address, int count, unsigned char* out) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (address < 0 || address > f.maxAddress || count < 0 || count > f.maxCount) return kBadArgument;
  std::vector<uint8_t> data;
  PutField(&data, address, f.addressBytes);
  // The count takes two bytes in both families: the SLE4442 limit of 256 is sent as 00 01 and
  // would become 0 in a single byte.
  PutField(&data, count, 2);
  return ReadCommand(handle, f.base + kRead, data, out, static_cast<size_t>(count));
}

int SleWrite(const SleFamily& f, int handle, int address, int count, const unsigned char* bytes) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // A null pointer is accepted only with a count of 0, where nothing is copied from it.
  if (address < 0 || address > f.maxAddress || count < 0 || count > f.maxCount || (count > 0 && !bytes))
    return kBadArgument;
  std::vector<uint8_t> data;
  PutField(&data, address, f.addressBytes);
  PutField(&data, count, 2);
  data.insert(data.end(), bytes, bytes + count);
  return WriteCommand(handle, f.base + kWrite, data, kMalformed);
}

int SleVerify(const SleFamily& f, int handle, const unsigned char* code) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!code) return kBadArgument;
  // The length is not passed in: code must point to at least codeBytes readable bytes, 3 for
  // kSle4442 and 2 for kSle4428.
  return StatusOnly(handle, f.base + kVerify, std::vector<uint8_t>(code, code + f.codeBytes));
}

int SleChange(const SleFamily& f, int handle, const unsigned char* code) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!code) return kBadArgument;
  return StatusOnly(handle, f.base + kChange, std::vector<uint8_t>(code, code + f.codeBytes));
}

int SleReadProtect(const SleFamily& f, int handle, int start, int count, unsigned char* out) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // Entries past the card's last protection bit do not exist: refuse the
  // call rather than deliver bytes the card never sent.
  if (start < 0 || count < 0 || start + count > f.protectEntries) return kBadArgument;
  const std::vector<uint8_t> data{static_cast<uint8_t>(start), static_cast<uint8_t>(count)};
  // Zero-filled and sized for the whole protection memory, because the bits are picked out by
  // absolute entry number, not relative to start.
  std::vector<uint8_t> bytes(static_cast<size_t>(f.protectBytes), 0);
  int rc = ReadCommand(handle, f.base + kReadProtect, data, bytes.data(), bytes.size(), f.readProtectMarkers);
  if (rc != 0) return rc;
  for (int i = 0; i < count && out; ++i) {
    int entry = start + i;
    // Eight entries share a byte, lowest bit first: entry 10 is bit 2 of byte 1. Each becomes one
    // output byte of 0 or 1.
    out[i] = (bytes[static_cast<size_t>(entry / 8)] >> (entry % 8)) & 1;
  }
  return 0;
}

int SleWriteProtect(const SleFamily& f, int handle, int address, int count, const unsigned char* bytes) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // With one-byte fields the count stops at 255, although kSle4442 has a maxCount of 256, since
  // 256 would be sent as 0.
  const int fieldMax = f.protectFieldBytes == 1 ? 0xFF : f.maxCount;
  if (address < 0 || address > f.maxAddress || count < 0 || count > fieldMax || (count > 0 && !bytes))
    return kBadArgument;
  std::vector<uint8_t> data;
  PutField(&data, address, f.protectFieldBytes);
  PutField(&data, count, f.protectFieldBytes);
  data.insert(data.end(), bytes, bytes + count);
  const bool chained = data.size() > 25;
  // For kSle4442 the two header bytes plus 24 data bytes make 26, so bad markers give -1 from 24
  // bytes on and -100 below that. kSle4428 gives -100 at every size.
  int markerCode = (!f.chainedMarkerCodeOnly || chained) ? f.writeProtectMarkerCode : kMalformed;
  return WriteCommand(handle, f.base + kWriteProtect, data, markerCode);
}

int SleReadCount(const SleFamily& f, int handle) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!RunFirstReport(AsHandle(handle), f.base + kCount, nullptr, 0, &r) || !MarkersOk(r)) return kMalformed;
  // The count itself is the result, 0 to 255, so refusals need a negative code to stay distinct
  // from it.
  return r[3] == 0 ? r[5] : kCounterRefused;
}

// 24Cxx EEPROM cards: the card-kind byte goes first in every request.
int EepromPowerOn(int handle, unsigned char* answer, int kind) {
  return PowerOnCommand(handle, 0x6D, {static_cast<uint8_t>(kind)}, answer);
}

int EepromPowerOff(int handle, int kind) { return StatusOnly(handle, 0x6A, {static_cast<uint8_t>(kind)}); }

int EepromRead(int handle, int address, int count, unsigned char* out, int kind) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (address < 0 || count < 0 || address > 0xFFFF || count > 0xFFFF) return kBadArgument;
  std::vector<uint8_t> data{static_cast<uint8_t>(kind)};
  PutField(&data, address, 2);
  PutField(&data, count, 2);
  return ReadCommand(handle, 0x6B, data, out, static_cast<size_t>(count));
}

int EepromWrite(int handle, int address, int count, const unsigned char* bytes, int kind) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (address < 0 || count < 0 || address > 0xFFFF || count > 0xFFFF || (count > 0 && !bytes))
    return kBadArgument;
  std::vector<uint8_t> data{static_cast<uint8_t>(kind)};
  PutField(&data, address, 2);
  PutField(&data, count, 2);
  data.insert(data.end(), bytes, bytes + count);
  return WriteCommand(handle, 0x6C, data, kMalformed);
}

}  // namespace tdla32

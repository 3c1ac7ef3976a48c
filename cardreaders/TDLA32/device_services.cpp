// The terminal's own services: identity, EEPROM, LCD, lights, beeper and
// voice, magnetic stripe and its modes, read modes, slot switch and the
// black/white list kept in the terminal.
#include "exports.h"
#include "contactless.h"
#include "pacer.h"
#include "reader_command.h"
#include "readers.h"
#include "stripe.h"
#include "transport.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace tdla32;

namespace {

constexpr int kMarkers = -1;
// The same kind of failure has different codes across these exports, because each family of
// functions keeps its own. Check the function's own returns before sharing a code.
constexpr int kReadFailed = -4;
constexpr int kStripeBadHandle = -5;
constexpr int kRefused = -20;
constexpr int kMalformed = -100;
constexpr int kStripeTimeout = -2;
constexpr size_t kMaxLcdText = 252;

// Fits answers held in one report. Functions whose answer may be chained test byte 2 alone, since
// byte 1 is then 0x82.
bool MarkersOk(const Report& r) { return r[1] == 0x02 && r[2] == 0x02; }

// One request and its first reply report; false when no report exchange.
bool FirstReport(int handle, uint8_t command, const std::vector<uint8_t>& data, Report* r) {
  return RunFirstReport(AsHandle(handle), command, data.data(), data.size(), r);
}

// Keeps the low 16 bits, lowest byte first: 300 becomes 2C 01.
void PutLe16(std::vector<uint8_t>* out, int v) {
  out->push_back(static_cast<uint8_t>(v));
  out->push_back(static_cast<uint8_t>(v >> 8));
}

// A record on the wire: list, length (10 for list 0, else 2), the bytes.
std::vector<uint8_t> ListRecord(unsigned char list, const unsigned char* record) {
  // The record comes without a size, so the caller must supply 10 bytes for list 0 and 2 for any
  // other list. A list 0 record makes a request of 1 + 2 + 10 = 13 bytes.
  const int n = list == 0 ? 10 : 2;
  std::vector<uint8_t> data{list};
  PutLe16(&data, n);
  data.insert(data.end(), record, record + n);
  return data;
}

// Common path of the list functions. It checks the handle for them, and reply is filled only when
// the command succeeded, so they test the result before looking at it.
int ListCommand(int handle, uint8_t command, const std::vector<uint8_t>& data, std::vector<uint8_t>* reply = nullptr) {
  if (!HandleIsValid(handle)) return kBadHandle;
  std::vector<uint8_t> buffer(0x10000);
  int n = 0;
  int rc = ReaderCommand(handle, command, static_cast<int>(data.size()), data.data(), &n, buffer.data());
  if (rc == 0 && reply) reply->assign(buffer.begin(), buffer.begin() + n);
  return rc;
}

// A stripe reply report's data: length = byte 4 + 16 x byte 5, 27 bytes
// here and 31 in each continuation report.
bool ReadPollData(HANDLE device, const Report& first, std::vector<uint8_t>* out) {
  // With byte 4 = 10 and byte 5 = 5 the total is 90: 27 bytes come from this report, and the other
  // 63 need three more reports, the last with 63 - 62 = 1 byte.
  const size_t total = first[4] + 16u * first[5];
  out->assign(first.begin() + 6, first.begin() + 6 + std::min(total, kFirstReplyData));
  const size_t more = ContinuationCount(total);
  const size_t last = more ? total - kFirstReplyData - (more - 1) * kContinuationData : 0;
  return ReadContinuations(device, more, last, out);
}

}  // namespace

namespace tdla32 {

// Returns 0 with the raw reply in out. The read command normally waits for the swipe itself;
// polling takes over when that exchange fails or the selector is outside 0 to 4, in which case no
// read command is sent.
int ReadStripe(int handle, int timeoutSeconds, int selector, std::vector<uint8_t>* out) {
  if (!HandleIsValid(handle)) return kStripeBadHandle;
  HANDLE device = AsHandle(handle);
  if (selector >= 0 && selector <= 4) {
    Exchange ex;
    {
      const uint8_t data[2] = {static_cast<uint8_t>(selector), static_cast<uint8_t>(timeoutSeconds)};
      // The time-out goes to the terminal as one byte, in seconds, while the polling below uses
      // the full int.
      ex = RunExchange(device, 0x30, data, 2);
    }
    if (ex.outcome == Exchange::kDone && ex.first[3] == 0 && ex.first[2] == 0x02) {
      *out = ex.data;
      return 0;
    }
  }
  // The start failed: poll for the swipe until the time-out.
  Pacer& pacer = CurrentPacer();
  // Computed in 64 bits, because seconds times 1000 can overflow an int.
  const long long budget = static_cast<long long>(timeoutSeconds) * 1000;
  const uint64_t start = pacer.NowMs();
  // The elapsed time is compared as signed, so a negative time-out ends the loop at once; as
  // unsigned it would become a huge budget.
  while (static_cast<long long>(pacer.NowMs() - start) < budget) {
    // Pausing before the lock is taken lets other threads use the terminal between polls.
    pacer.Pause(kPollMs);
    ReaderLock lock;
    Report r;
    // A failed read and status 1 both end the wait; other statuses keep it going until the budget
    // is used up.
    if (!ReadReport(device, &r) || r[3] == 1) return kMarkers;
    if (r[3] != 0 || (r[1] != 0x02 && r[1] != 0x82)) continue;  // not yet
    // The lock is still held, so the continuation reports are read straight after their first
    // report.
    return ReadPollData(device, r, out) ? 0 : kMarkers;
  }
  // Tells the terminal to stop waiting. Its answer does not matter, as the time-out is reported
  // either way.
  const uint8_t cancel = 0x02;
  Report ignored;
  RunFirstReport(device, 0xB3, &cancel, 1, &ignored);
  return kStripeTimeout;
}

// Byte 0 is the signed length of track 2, byte 1 is skipped, track 2 starts at byte 2, and track 3
// takes the rest except the last byte. With 40 bytes and a length of 20, track 2 is bytes 2 to 21
// and track 3 the 17 bytes 22 to 38.
bool SplitStripe(const std::vector<uint8_t>& reply, StripeTracks* tracks) {
  if (reply.empty()) return false;
  const long total = static_cast<long>(reply.size());
  const int n = static_cast<int8_t>(reply[0]);
  *tracks = StripeTracks{};
  tracks->track2Length = n;
  // A zero or negative length is not an error: the reply splits into no tracks, and track2Length
  // keeps the value for the caller. It also protects the back() call below, which needs a byte to
  // exist.
  if (n <= 0) return true;
  if (n + 2 > total) return false;  // track 2 runs past the reply
  tracks->track2.assign(reply.begin() + 2, reply.begin() + 2 + n);
  // The last byte of track 2 is replaced by a terminator, so track2Length counts that terminator
  // too.
  tracks->track2.back() = 0;
  const long n3 = total - n - 3;
  // Reached when the reply ends right after track 2. The result is false although track 2 has been
  // filled in, so callers must go by the result.
  if (n3 < 0) return false;
  tracks->track3Length = static_cast<int>(n3);
  tracks->track3.assign(reply.begin() + n + 2, reply.begin() + n + 2 + n3);
  return true;
}

}  // namespace tdla32

TDLA32_API int ICC_Reader_GetDeviceVersion(int handle, unsigned char* out) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Exchange ex = RunExchange(AsHandle(handle), 0x10, nullptr, 0);
  if (ex.outcome != Exchange::kDone || ex.first[2] != 0x02) return kMarkers;
  if (ex.first[3] != 0) return ex.first[3];
  if (out) {
    std::copy(ex.data.begin(), ex.data.end(), out);
    // The version is used as a string, so out needs one byte more than the answer is long.
    out[ex.data.size()] = 0;
  }
  return 0;
}

TDLA32_API int ICC_Reader_GetDeviceCSN(int handle, char* hex) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!FirstReport(handle, 0x11, {}, &r) || !MarkersOk(r) || r[3] != 0) return kReadFailed;
  // A longer claim is cut to what the first report can hold instead of being refused.
  const int n = std::min<int>(r[4], static_cast<int>(kFirstReplyData));
  if (hex) HexToStr(r.data() + 6, n, hex);
  return 2 * n;
}

TDLA32_API int ICC_Reader_GetDeviceSN(int handle, unsigned char* out) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!out) return kBadArgument;
  Exchange ex = RunExchange(AsHandle(handle), 0x14, nullptr, 0);
  if (ex.outcome != Exchange::kDone || ex.first[2] != 0x02) return kMalformed;
  if (ex.first[3] != 0) return kMarkers;
  std::copy(ex.data.begin(), ex.data.end(), out);
  // No terminator is added, unlike the version call; the returned length is what delimits the
  // number.
  return static_cast<int>(ex.data.size());
}

TDLA32_API int ICC_Reader_SetDeviceSN(int handle, const char* text) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // A null text counts as length 0 and is caught by the range check.
  const size_t n = text ? strlen(text) : 0;
  if (n < 1 || n > 32) return kBadArgument;
  std::vector<uint8_t> data;
  PutLe16(&data, static_cast<int>(n));
  data.insert(data.end(), text, text + n);
  Report r;
  if (!FirstReport(handle, 0x13, data, &r) || !MarkersOk(r)) return kMalformed;
  return r[3] == 0 ? 0 : kRefused;
}

TDLA32_API int ICC_Reader_ReadEEPROM(int handle, int address, int count, unsigned char* out) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // Address and count are checked separately against their own limits; their sum is not checked.
  if (address < 0 || address > 1024 || count < 0 || count > 1025) return kBadArgument;
  std::vector<uint8_t> data;
  PutLe16(&data, address);
  PutLe16(&data, count);
  Exchange ex = RunExchange(AsHandle(handle), 0xA3, data.data(), data.size());
  if (ex.outcome != Exchange::kDone || ex.first[2] != 0x02) return kMarkers;
  if (ex.first[3] != 0) return ex.first[3];
  // Copies at most count bytes even when the terminal sends more. A shorter answer leaves the rest
  // of out as it was.
  if (out) std::copy(ex.data.begin(), ex.data.begin() + std::min<size_t>(ex.data.size(), count), out);
  return 0;
}

TDLA32_API int ICC_Reader_WriteEEPROM(int handle, int address, int count, const unsigned char* bytes) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // A count of 0 may come with a null pointer, since nothing is then read from it.
  if (address < 0 || address > 1024 || count < 0 || count > 1025 || (count > 0 && !bytes)) return kBadArgument;
  std::vector<uint8_t> data;
  PutLe16(&data, address);
  PutLe16(&data, count);
  data.insert(data.end(), bytes, bytes + count);
  Report r;
  if (!FirstReport(handle, 0xA4, data, &r) || !MarkersOk(r)) return kMarkers;
  return r[3] == 0 ? 0 : kRefused;
}

TDLA32_API int ICC_DispInfo(int handle, unsigned char line, unsigned char column, const char* text) {
  if (!HandleIsValid(handle)) return kBadHandle;
  const size_t n = text ? strlen(text) : 0;
  if (n > kMaxLcdText) return kBadArgument;  // the frame's length byte would wrap
  std::vector<uint8_t> data{line, column};
  // A null text has n = 0 and adds nothing, so the request carries just the position.
  data.insert(data.end(), text, text + n);
  Report r;
  if (!FirstReport(handle, 0x69, data, &r)) return kMarkers;
  // The terminal's status is returned as it came; 0 to 255 cannot be mistaken for the negative
  // codes.
  return r[3];
}

TDLA32_API int ICC_CtlLight(int handle) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!FirstReport(handle, 0x6A, {}, &r)) return kMarkers;
  return r[3];
}

TDLA32_API int ICC_ChangeLight(int handle, int on) {
  if (!HandleIsValid(handle)) return kBadHandle;
  ReaderLock lock;
  // The state is chosen by the command byte, 0x6D for on and 0x6E for off. No reply is read and
  // the send result is dropped, so a valid handle gives 0.
  SendReports(AsHandle(handle), BuildRequest(on ? 0x6D : 0x6E, nullptr, 0));
  return 0;
}

TDLA32_API int ICC_PosBeep(int handle, unsigned char duration) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  // Transport failures and refusals both come back as 1; a negative result means a bad handle.
  if (!FirstReport(handle, 0xB2, {duration}, &r)) return 1;
  return r[3] == 0 ? 0 : 1;
}

TDLA32_API int ICC_DispSound(int handle, unsigned char voice, unsigned char flag) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!FirstReport(handle, 0x6B, {voice, flag}, &r)) return kMarkers;
  return r[3] != 0 && r[1] != 0x02 ? kRefused : 0;
}

TDLA32_API int Rcard(int handle, int timeoutSeconds, int selector, unsigned char* length, unsigned char* out) {
  std::vector<uint8_t> data;
  int rc = ReadStripe(handle, timeoutSeconds, selector, &data);
  if (rc != 0) return rc;
  if (length) *length = static_cast<unsigned char>(data.size());
  // The reply is handed over whole, with its length bytes, not split into tracks as SplitStripe
  // would do.
  if (out) std::copy(data.begin(), data.end(), out);
  return 0;
}

TDLA32_API int ICC_Reader_GetMagCardMode(int handle, short* mode, short* p1, short* p2, short* p3) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  if (!FirstReport(handle, 0x3E, {}, &r) || !MarkersOk(r) || r[3] != 0) return kReadFailed;
  short values[4];
  // Byte 6 is the first data byte and names the mode. 0xA4 becomes mode 1, whose parameters are
  // reported as 0; 0xA5 becomes mode 2 with three parameters after it.
  if (r[6] == 0xA4) {
    values[0] = 1;
    values[1] = values[2] = values[3] = 0;
  } else if (r[6] == 0xA5) {
    values[0] = 2;
    values[1] = r[7];
    values[2] = r[8];
    values[3] = r[9];
  } else {
    // An unrecognised mode still returns 0 but writes none of the outputs, so callers should set
    // them beforehand.
    return 0;
  }
  short* outs[4] = {mode, p1, p2, p3};
  // Each output is optional; a null pointer skips that value.
  for (int i = 0; i < 4; ++i)
    if (outs[i]) *outs[i] = values[i];
  return 0;
}

TDLA32_API int ICC_Reader_SetMagCardMode(int handle, int mode, int p1, int p2, int p3) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // The reverse of the mapping in ICC_Reader_GetMagCardMode. Any mode other than 1 or 2 is sent as
  // 0x00, and the low bytes of the three parameters go along in every mode.
  const uint8_t code = mode == 1 ? 0xA4 : mode == 2 ? 0xA5 : 0x00;
  Report r;
  if (!FirstReport(handle, 0x3F, {code, static_cast<uint8_t>(p1), static_cast<uint8_t>(p2), static_cast<uint8_t>(p3)}, &r) ||
      !MarkersOk(r))
    return kReadFailed;
  return r[3];
}

TDLA32_API int ICC_Reader_SetDeviceReadMode(int handle, int mode) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (mode != 0 && mode != 1) return kBadArgument;
  Report r;
  if (!FirstReport(handle, 0x7C, {static_cast<uint8_t>(mode)}, &r) || r[3] != 0) return kReadFailed;
  return 0;
}

TDLA32_API int ICC_Reader_SetIDReadMode(int handle, unsigned char mode) {
  if (!HandleIsValid(handle)) return kBadHandle;
  ReaderLock lock;
  Report r;
  HANDLE device = AsHandle(handle);
  // The mode travels where other irregular requests carry the slot code. The lock keeps the
  // request and its reply together.
  if (!SendReports(device, {BuildIrregularRequest(0x4F, mode)}) || !ReadReport(device, &r) || r[3] != 0)
    return kReadFailed;
  return 0;
}

TDLA32_API int ICC_Reader_ChangeSlot(int handle, int flag) {
  if (!HandleIsValid(handle)) return kBadHandle;
  Report r;
  // 0x0C and 0x10 are the codes SlotCode gives for slots 0x01 and 0x14. Any flag other than 1
  // selects the second.
  if (!FirstReport(handle, 0x7B, {static_cast<uint8_t>(flag == 1 ? 0x0C : 0x10)}, &r) || r[3] != 0)
    return kReadFailed;
  return 0;
}

TDLA32_API int BWlist_ClearAll(int handle, unsigned char list) { return ListCommand(handle, 0xF0, {list}); }

TDLA32_API int BWlist_GetListCount(int handle, unsigned char list) {
  std::vector<uint8_t> reply;
  int rc = ListCommand(handle, 0xF1, {list}, &reply);
  if (rc != 0) return rc;
  // The count is two bytes, lowest first: 2C 01 is 300. A successful reply too short to hold it
  // counts as 0.
  return reply.size() >= 2 ? reply[0] | (reply[1] << 8) : 0;
}

TDLA32_API int BWlist_WriteData(int handle, unsigned char list, const unsigned char* record) {
  // ListRecord reads through the pointer, so null must be caught before it; the handle is looked
  // at first to keep the usual order of error codes.
  if (!record) return HandleIsValid(handle) ? kBadArgument : kBadHandle;
  return ListCommand(handle, 0xF2, ListRecord(list, record));
}

TDLA32_API int BWlist_DeleteData(int handle, unsigned char list, const unsigned char* record) {
  if (!record) return HandleIsValid(handle) ? kBadArgument : kBadHandle;
  return ListCommand(handle, 0xF6, ListRecord(list, record));
}

TDLA32_API int BWlist_FindData(int handle, unsigned char list, const unsigned char* record) {
  if (!record) return HandleIsValid(handle) ? kBadArgument : kBadHandle;
  std::vector<uint8_t> reply;
  int rc = ListCommand(handle, 0xF5, ListRecord(list, record), &reply);
  if (rc != 0) return rc;
  // The first reply byte tells whether the record is in the list. An empty reply counts as not
  // found.
  return !reply.empty() && reply[0] != 0 ? 1 : 0;
}

TDLA32_API int BWlist_ReadData(int handle, unsigned char list, int index, unsigned char* out) {
  std::vector<uint8_t> data{list};
  // The index is cut to 16 bits on the wire, so 65536 would ask for record 0.
  PutLe16(&data, index);
  std::vector<uint8_t> reply;
  int rc = ListCommand(handle, 0xF3, data, &reply);
  // out receives the whole reply and the length is not reported, so the caller must know the
  // record size of the list.
  if (rc == 0 && out) std::copy(reply.begin(), reply.end(), out);
  return rc;
}

TDLA32_API int BWlist_IsEmpty(int handle, int first, int second) {
  // The terminal's result is passed on directly, without a reply to interpret. Both arguments are
  // reduced to their low bytes.
  return ListCommand(handle, 0xF4, {static_cast<uint8_t>(first), static_cast<uint8_t>(second), 0x00});
}

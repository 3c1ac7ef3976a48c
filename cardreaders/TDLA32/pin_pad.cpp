// The PIN pad: plain and encrypted PIN entry polled every 200 ms, the
// keypad's PIN length and version, key download and activation, DES MACs.
#include "contactless.h"
#include "exports.h"
#include "pacer.h"
#include "pin_pad.h"
#include "readers.h"
#include "transport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace tdla32;

namespace {

constexpr int kAborted = -1;
constexpr int kNotYet = -2;
constexpr int kMalformed = -100;
constexpr int kKeyLength = -36;
constexpr int kKeyIndex = -37;
constexpr size_t kMaxMacData = 251;  // the frame's one-byte length holds 4 + data

// The pad's statuses as the polls and the MAC and PIN-block commands map them.
int PadCode(uint8_t status) {
  // Zero means the status has no code of its own; callers test for that and choose their own
  // fallback.
  switch (status) {
    case 0x11: return -37;
    case 0x12: return -38;
    case 0x22: return -34;
    case 0x23: return -35;
    default: return 0;
  }
}

int MappedStatus(uint8_t status) {
  if (status == 0) return 0;
  if (int code = PadCode(status)) return code;
  // 0xA1 to 0xA4 become -1 to -4, so 0xA3 gives -3. Any other unknown status falls through to -1.
  if (status >= 0xA1 && status <= 0xA4) return -(status - 0xA0);
  return kAborted;
}

bool MarkersOk(const Report& r) { return r[1] == 0x02 && r[2] == 0x02; }

// Which poll outcomes end an entry, besides completion and a failed poll.
enum class Entry { kPlain, kVSeries, kEncrypted, kPinBlock };

struct Poll {
  int code = kNotYet;  // 0 complete, -1, -34, -35, -37, -38, or -2 not yet
  std::vector<uint8_t> keys;
};

// Takes one poll reply. The lock lasts until return, so it covers the first report and its
// continuations together.
Poll ReadPoll(HANDLE device, bool countByteOnly) {
  ReaderLock lock;
  Report r;
  Poll p;
  if (!ReadReport(device, &r) || r[3] == 1) {
    p.code = kAborted;
    return p;
  }
  if (r[3] == 0 && (r[1] == 0x02 || r[1] == 0x82)) {
    // The length is byte 4 plus sixteen times byte 5, so 8 and 1 give 24. With countByteOnly, byte
    // 5 is left out.
    size_t n = countByteOnly ? r[4] : r[4] + 16u * r[5];
    // The first report supplies at most kFirstReplyData bytes; anything beyond that has to come
    // from continuations.
    p.keys.assign(r.begin() + 6, r.begin() + 6 + std::min(n, kFirstReplyData));
    if (r[1] == 0x82 && n > kFirstReplyData) {
      const size_t more = ContinuationCount(n);
      // Size of the final continuation: what is left after the first report and all the full
      // continuations. With more equal to 3, two full ones are subtracted.
      const size_t last = n - kFirstReplyData - (more - 1) * kContinuationData;
      if (!ReadContinuations(device, more, last, &p.keys)) {
        p.code = kAborted;
        return p;
      }
    }
    p.code = 0;
    return p;
  }
  // A status without a mapping leaves the code at kNotYet, so the caller goes on polling instead
  // of failing.
  if (int code = PadCode(r[3])) p.code = code;
  return p;
}

// Polls until the entry completes, is aborted or its budget is spent; every
// poll that does not end the wait takes its 200 ms off the budget, so no
// wait outlasts its time-out. Cancels the pad's entry on time-out.
int WaitForEntry(HANDLE device, int timeoutSeconds, Entry kind, std::vector<uint8_t>* keys) {
  Pacer& pacer = CurrentPacer();
  // Only the low byte of the time-out counts: 30 gives 30000 ms, 300 gives 44000 ms, and 256 gives
  // no polls at all, just the cancel.
  long budget = (timeoutSeconds & 0xFF) * 1000L;
  while (budget > 0) {
    pacer.Pause(kPollMs);
    Poll p = ReadPoll(device, kind == Entry::kVSeries);
    if (p.code == 0) {
      *keys = std::move(p.keys);
      return 0;
    }
    if (p.code == kAborted) return kAborted;
    // The kinds differ in what stops them. A plain entry turns -34 into -1 and polls on through
    // the other mapped codes; a PIN block returns any mapped code at once; the remaining two kinds
    // poll on through all of them.
    if (kind == Entry::kPlain && p.code == -34) return kAborted;
    if (kind == Entry::kPinBlock && p.code != kNotYet) return p.code;
    budget -= kPollMs;
  }
  const uint8_t cancel = 0x01;
  Report ignored;
  // The cancel's outcome is ignored, because the result is a time-out either way.
  RunFirstReport(device, 0xB3, &cancel, 1, &ignored);
  return kNotYet;
}

// Starts an entry and waits for its keys.
int Entry_(int handle, uint8_t command, const std::vector<uint8_t>& start, int timeoutSeconds, Entry kind,
           std::vector<uint8_t>* keys) {
  HANDLE device = AsHandle(handle);
  Report r;
  if (!RunFirstReport(device, command, start.data(), start.size(), &r)) return kAborted;
  // The start command may already carry the keys, in which case no poll is made. Any other answer,
  // including a nonzero status, leads to polling; only a failed exchange gives up here.
  if (r[3] == 0 && r[2] == 0x02) {
    keys->assign(r.begin() + 6, r.begin() + 6 + std::min<size_t>(r[4], kFirstReplyData));
    return 0;
  }
  return WaitForEntry(device, timeoutSeconds, kind, keys);
}

// Two digits make a byte and an odd last digit is dropped, so "ABC" yields one byte. The text must
// not be null.
std::vector<uint8_t> KeyBytes(const char* hex) {
  const size_t n = strlen(hex) / 2;
  std::vector<uint8_t> key(n);
  if (n) StrToHex(hex, static_cast<int>(2 * n), key.data());
  return key;
}

// Folds a failed exchange and a refusal into the same -2, so callers cannot tell them apart.
int StatusToMinusTwo(int handle, uint8_t command, const std::vector<uint8_t>& data) {
  Report r;
  if (!RunFirstReport(AsHandle(handle), command, data.data(), data.size(), &r) || r[3] != 0) return kNotYet;
  return 0;
}

}  // namespace

// The handle is not validated here, so the caller must do it. digits is changed only on success.
int tdla32::RunPinEntry(int handle, int timeoutSeconds, int mode, bool vSeries, std::string* digits) {
  std::vector<uint8_t> keys;
  int rc = Entry_(handle, 0x6C, {static_cast<uint8_t>(timeoutSeconds), static_cast<uint8_t>(mode), 0x01},
                  timeoutSeconds, vSeries ? Entry::kVSeries : Entry::kPlain, &keys);
  if (rc != 0) return rc;
  digits->clear();
  // Key values become characters by offset from '0', so key 7 is '7'.
  for (uint8_t key : keys) digits->push_back(static_cast<char>('0' + key));
  return 0;
}

TDLA32_API int ICC_GetInputPass(int handle, int timeoutSeconds, unsigned char* count, int mode, int, char* pin) {
  if (!HandleIsValid(handle)) return kBadHandle;
  std::vector<uint8_t> keys;
  int rc = Entry_(handle, 0x6C, {static_cast<uint8_t>(timeoutSeconds), static_cast<uint8_t>(mode), 0x01},
                  timeoutSeconds, Entry::kPlain, &keys);
  if (rc != 0) return rc;
  if (count) *count = static_cast<unsigned char>(keys.size());
  // The buffer needs one byte more than the number of keys, for the terminator.
  if (pin) {
    for (size_t i = 0; i < keys.size(); ++i) pin[i] = static_cast<char>('0' + keys[i]);
    pin[keys.size()] = 0;
  }
  return 0;
}

TDLA32_API int ICC_GetInputPassENC(int handle, int timeoutSeconds, unsigned char* length, int, int mode,
                                   unsigned char* block) {
  if (!HandleIsValid(handle)) return kBadHandle;
  std::vector<uint8_t> bytes;
  // The time-out is not part of this command, unlike the 0x6C entry; it only limits the polling on
  // this side.
  int rc = Entry_(handle, 0x6E, {static_cast<uint8_t>(mode), 0x01}, timeoutSeconds, Entry::kEncrypted, &bytes);
  if (rc != 0) return rc;
  if (length) *length = static_cast<unsigned char>(bytes.size());
  // The block is copied as raw bytes with no terminator, so its size is known only through length.
  if (block) std::copy(bytes.begin(), bytes.end(), block);
  return 0;
}

TDLA32_API int ICC_GetEnPass(int handle, int timeoutSeconds, unsigned char mainKey, unsigned char userKey,
                             const char* account, unsigned char* length, unsigned char* block) {
  if (!HandleIsValid(handle)) return kBadHandle;
  // Exactly 12 characters are required because they are sent as they are, with no length field in
  // the request.
  if (!account || strlen(account) != 12) return kBadArgument;
  std::vector<uint8_t> data{mainKey, userKey};
  data.insert(data.end(), account, account + 12);
  HANDLE device = AsHandle(handle);
  Report r;
  if (!RunFirstReport(device, 0xC5, data.data(), data.size(), &r)) return kAborted;
  std::vector<uint8_t> bytes;
  if (r[3] == 0) {
    // An immediate block starts at byte 5 of the reply, whereas a polled one is taken from byte 6.
    bytes.assign(r.begin() + 5, r.begin() + 5 + std::min<size_t>(r[4], kReportSize - 5));
  } else {
    // A mapped status ends the call before any polling; other nonzero statuses mean waiting for
    // the entry.
    if (int code = PadCode(r[3])) return code;
    int rc = WaitForEntry(device, timeoutSeconds, Entry::kPinBlock, &bytes);
    if (rc != 0) return rc;
  }
  if (length) *length = static_cast<unsigned char>(bytes.size());
  if (block) std::copy(bytes.begin(), bytes.end(), block);
  return 0;
}

TDLA32_API int ICC_SetKeyBoardLength(int handle, int length) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (length < 1 || length > 12) return kBadArgument;
  return StatusToMinusTwo(handle, 0xC4, {static_cast<uint8_t>(length)});
}

TDLA32_API int ICC_Reader_GetKeyBoardVersion(int handle, unsigned char* out) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!out) return kBadArgument;
  Exchange ex = RunExchange(AsHandle(handle), 0x15, nullptr, 0);
  if (ex.outcome != Exchange::kDone || ex.first[2] != 0x02) return kMalformed;
  if (ex.first[3] != 0) return kAborted;
  // The whole answer is copied, continuations included, and its length is the return value, so out
  // must be large enough for it.
  std::copy(ex.data.begin(), ex.data.end(), out);
  return static_cast<int>(ex.data.size());
}

TDLA32_API int ICC_DownLoadKey(int handle, unsigned char index, const char* keyHex) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (!keyHex || strlen(keyHex) != 16) return kBadArgument;
  // The first byte selects the key group: this request matches the one ICC_DownLoadUserKey builds
  // for main key 0, with index as the user key. Only 8-byte keys, 16 digits, are taken here.
  std::vector<uint8_t> data{0x01, index};
  const std::vector<uint8_t> key = KeyBytes(keyHex);
  data.insert(data.end(), key.begin(), key.end());
  return StatusToMinusTwo(handle, 0xC0, data);
}

TDLA32_API int ICC_DownLoadMainKey(int handle, int mainKey, const char* keyHex) {
  if (!HandleIsValid(handle)) return kBadHandle;
  const std::vector<uint8_t> key = keyHex ? KeyBytes(keyHex) : std::vector<uint8_t>{};
  // The length is checked before the index, so a null or wrongly sized key gives -36 even when the
  // index is also out of range.
  if (key.size() != 8 && key.size() != 16) return kKeyLength;
  if (mainKey < 0 || mainKey > 7) return kKeyIndex;
  std::vector<uint8_t> data{0x00, static_cast<uint8_t>(mainKey)};
  data.insert(data.end(), key.begin(), key.end());
  return StatusToMinusTwo(handle, 0xC0, data);
}

TDLA32_API int ICC_DownLoadUserKey(int handle, int mainKey, int userKey, const char* keyHex) {
  if (!HandleIsValid(handle)) return kBadHandle;
  const std::vector<uint8_t> key = keyHex ? KeyBytes(keyHex) : std::vector<uint8_t>{};
  if (key.size() != 8 && key.size() != 16) return kKeyLength;
  if (mainKey < 0 || mainKey > 7 || userKey < 0 || userKey > 7) return kKeyIndex;
  // The main key number is shifted by one because 0 in this byte marks a main key download: main
  // key 2 with user key 5 is sent as 03 05.
  std::vector<uint8_t> data{static_cast<uint8_t>(mainKey + 1), static_cast<uint8_t>(userKey)};
  data.insert(data.end(), key.begin(), key.end());
  return StatusToMinusTwo(handle, 0xC0, data);
}

TDLA32_API int ICC_ActiveKey(int handle, int mainKey, int userKey) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (mainKey < 0 || mainKey > 7 || userKey < 0 || userKey > 7) return kBadArgument;
  // Here the main key number goes out unshifted, unlike in the user key download.
  return StatusToMinusTwo(handle, 0xC3, {static_cast<uint8_t>(mainKey), static_cast<uint8_t>(userKey)});
}

TDLA32_API int ICC_GetDESMAC(int handle, int mode, int mainKey, int userKey, const char* dataHex, int,
                             unsigned char* macLength, unsigned char* mac) {
  if (!HandleIsValid(handle)) return kBadHandle;
  if (mode < 0 || mode > 2 || mainKey < 0 || mainKey > 7 || userKey < 0 || userKey > 7 || !dataHex)
    return kBadArgument;
  const std::vector<uint8_t> bytes = KeyBytes(dataHex);
  // Counted in bytes after conversion, so up to 502 hex digits pass. Command, two key numbers and
  // mode add 4 to 251, which fills the length byte at 255.
  if (bytes.size() > kMaxMacData) return kBadArgument;
  std::vector<uint8_t> data{static_cast<uint8_t>(mainKey), static_cast<uint8_t>(userKey), static_cast<uint8_t>(mode)};
  data.insert(data.end(), bytes.begin(), bytes.end());
  Report r;
  if (!RunFirstReport(AsHandle(handle), 0xC2, data.data(), data.size(), &r) || !MarkersOk(r)) return kAborted;
  if (r[3] != 0) return MappedStatus(r[3]);
  // The MAC is taken from the first report alone, so the stated length is cut to what that report
  // can hold.
  const size_t n = std::min<size_t>(r[4] + 16u * r[5], kFirstReplyData);
  if (macLength) *macLength = static_cast<unsigned char>(n);
  if (mac) std::copy(r.begin() + 6, r.begin() + 6 + n, mac);
  return 0;
}

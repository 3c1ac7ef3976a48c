// The magnetic stripe and the terminal's own services.
#include "card_rules.h"
#include "command_table.h"
#include "exports.h"
#include "frame.h"
#include "ports.h"

#include <w32/serial.h>

using namespace wel32;

namespace {

// Added to the callers' offsets by the EEPROM exports, so their offset 0 is address 64. The mode
// words at addresses 0 to 15 thus stay out of reach of non-negative offsets.
constexpr int kUserEepromOffset = 64;

// Mode words: a tag, the value, its complement and a closing tag.
void Word(uint8_t open, uint8_t value, uint8_t close, uint8_t out[4]) {
  out[0] = open;
  out[1] = value;
  // Value 2 between the tags 0xA1 and 0xB1 gives A1 02 FD B1.
  out[2] = static_cast<uint8_t>(~value);
  out[3] = close;
}

constexpr uint8_t kFlagTags[3][2] = {{0xA2, 0xB2}, {0xA3, 0xB3}, {0xA4, 0xB4}};

bool LengthFits(int length) { return length >= 0 && static_cast<size_t>(length) <= kMaxCommandData; }

// The track is copied without a terminator, so *length is the caller's only sign of its end; an
// empty track writes just the 0.
void CopyTrack(const Tracks& t, int i, unsigned char* out, unsigned int* length) {
  if (out && t.length[i]) std::memcpy(out, t.data[i], t.length[i]);
  if (length) *length = static_cast<unsigned int>(t.length[i]);
}

// Unlike CopyTrack this ends the text with a zero byte, so the buffer needs one byte more than the
// track and an empty track gives an empty string.
void CopyTrackText(const Tracks& t, int i, char* out) {
  if (!out) return;
  if (t.length[i]) std::memcpy(out, t.data[i], t.length[i]);
  out[t.length[i]] = '\0';
}

}  // namespace

// ---- Magnetic stripe ----

WEL32_API int dc_readmagcardall(int handle, unsigned char seconds, unsigned char* track1, unsigned int* length1,
                                unsigned char* track2, unsigned int* length2, unsigned char* track3,
                                unsigned int* length3) {
  PortEntry e;
  if (!FindPort(handle, &e)) return -1;
  Reply r;
  int result;
  if (e.kind == PortKind::kSerial) {
    // The swipe may take its seconds: the read time-out grows for it.
    std::lock_guard<std::recursive_mutex> exchange(*e.exchange);
    HANDLE port = SerialHandle(handle);
    COMMTIMEOUTS saved{}, longer{};
    if (!GetCommTimeouts(port, &saved)) return -1;
    longer = saved;
    // The swipe's seconds plus one to spare: 10 gives 11000 ms.
    longer.ReadIntervalTimeout = longer.ReadTotalTimeoutConstant = seconds * 1000u + 1000u;
    SetCommTimeouts(port, &longer);
    result = Run(rows::kMagReadAll, handle, {seconds}, &r);
    // Restored before the result is looked at, so a failed swipe leaves the port as it was.
    SetCommTimeouts(port, &saved);
  } else {
    result = Run(rows::kMagReadAll, handle, {seconds}, &r);
  }
  if (result != 0) return result;
  Tracks t;
  if (!ParseTracks(r.bytes.data(), r.bytes.size(), &t)) return -1;
  CopyTrack(t, 0, track1, length1);
  CopyTrack(t, 1, track2, length2);
  CopyTrack(t, 2, track3, length3);
  return 0;
}

WEL32_API int dc_mag_start(int handle) {
  // One lock serves all handles of the process, but for a single call at a time: it does not hold
  // from start through get to end.
  std::lock_guard<std::mutex> lock(MagStripeLock());
  return Run(rows::kMagStart, handle);
}

WEL32_API int dc_mag_end(int handle) {
  std::lock_guard<std::mutex> lock(MagStripeLock());
  return Run(rows::kMagEnd, handle);
}

WEL32_API int dc_mag_get(int handle, char* track1, char* track2, char* track3) {
  std::lock_guard<std::mutex> lock(MagStripeLock());
  Reply r;
  int result = Run(rows::kMagGet, handle, {}, &r);
  if (result != 0) return result;
  Tracks t;
  if (!ParseTracks(r.bytes.data(), r.bytes.size(), &t)) return -1;
  CopyTrackText(t, 0, track1);
  CopyTrackText(t, 1, track2);
  CopyTrackText(t, 2, track3);
  return result;
}

WEL32_API int dc_get_mag_mode(int handle, int* mode, int* track1, int* track2, int* track3) {
  Reply r;
  // Reads 16 bytes from EEPROM address 0: the mode word, then one word of 4 bytes for each track.
  int result = Run(rows::kEepromRead, handle, Data{}.Be32(0).Be32(16), &r);
  if (result != 0) return result;
  if (r.bytes.size() < 16) return -1;
  // A word that matches no mode reads as mode 3, the same default that dc_set_mag_mode falls back
  // to.
  int found = 3;
  for (int m = 1; m <= 7; ++m) {
    uint8_t w[4];
    // The word stores the mode less one, so mode 3 is found as A1 02 FD B1.
    Word(0xA1, static_cast<uint8_t>(m - 1), 0xB1, w);
    if (std::memcmp(w, r.bytes.data(), 4) == 0) found = m;
  }
  if (mode) *mode = found;
  int* flags[3] = {track1, track2, track3};
  for (int i = 0; i < 3; ++i) {
    uint8_t one[4];
    Word(kFlagTags[i][0], 0, kFlagTags[i][1], one);
    // A stored 0 reads as 1, and everything else, a damaged word included, as 2.
    if (flags[i]) *flags[i] = std::memcmp(one, r.bytes.data() + 4 * (i + 1), 4) == 0 ? 1 : 2;
  }
  return 0;
}

WEL32_API int dc_set_mag_mode(int handle, int mode, int track1, int track2, int track3) {
  uint8_t words[4][4];
  // A mode outside 1 to 7 is replaced by 3, stored as 2, and not refused.
  Word(0xA1, static_cast<uint8_t>((mode >= 1 && mode <= 7 ? mode : 3) - 1), 0xB1, words[0]);
  int flags[3] = {track1, track2, track3};
  // Only a flag of exactly 1 is stored as 0; every other value is stored as 1 and read back as 2.
  for (int i = 0; i < 3; ++i) Word(kFlagTags[i][0], flags[i] == 1 ? 0 : 1, kFlagTags[i][1], words[i + 1]);
  // The words go one by one to addresses 0, 4, 8 and 12. A failure on the way leaves the earlier
  // ones written.
  for (uint32_t i = 0; i < 4; ++i) {
    int r = Run(rows::kEepromWrite, handle, Data{}.Be32(4 * i).Be32(4).Bytes(words[i], 4));
    if (r != 0) return r;
  }
  return 0;
}

// ---- Terminal services ----

WEL32_API int dc_getver(int handle, char* text) {
  Reply r;
  int result = Run(rows::kVersion, handle, {}, &r);
  if (result != 0 || !text) return result;
  // A two-byte version is shown as four hexadecimal digits, 0x12 0x34 as "1234"; any other length
  // is taken as text already.
  if (r.bytes.size() == 2) {
    EncodeHex(r.bytes.data(), 2, text);
    text[4] = '\0';
  } else {
    std::memcpy(text, r.bytes.data(), r.bytes.size());
    text[r.bytes.size()] = '\0';
  }
  return result;
}

WEL32_API int dc_beep(int handle, unsigned short duration) { return Run(rows::kBeep, handle, Data{}.Be16(duration)); }

WEL32_API int dc_ctlled(int handle, unsigned char led, unsigned char state) {
  return Run(rows::kLed, handle, {led, state});
}

WEL32_API int dc_set_baudrate(int handle, int baud) {
  static const struct {
    int baud;
    uint8_t code;
  } kCodes[] = {{2400, 7}, {4800, 6}, {9600, 5}, {14400, 4}, {19200, 3}, {38400, 2}, {57600, 1}};
  // A rate that is not in the table goes out as code 0 and is not refused. The time-outs and rate
  // of this side's port are not touched here.
  uint8_t code = 0;
  for (const auto& c : kCodes)
    if (c.baud == baud) code = c.code;
  return Run(rows::kBaudRate, handle, {code});
}

WEL32_API int dc_setreadertime(int handle, unsigned short year, unsigned short month, unsigned short day,
                               unsigned short hour, unsigned short minute, unsigned short second) {
  const unsigned short values[6] = {year, month, day, hour, minute, second};
  // The year has two digits, so 24 passes and 2024 gives -10. The day is held against 31 whatever
  // the month.
  const unsigned short low[6] = {0, 1, 1, 0, 0, 0}, high[6] = {99, 12, 31, 23, 59, 59};
  for (int i = 0; i < 6; ++i)
    if (values[i] < low[i] || values[i] > high[i]) return -10;
  Data d;
  // Each value takes two bytes, tens then units: 59 goes out as 5 and 9, which makes 12 bytes in
  // all.
  for (unsigned short v : values) d.Byte(static_cast<uint8_t>(v / 10)).Byte(static_cast<uint8_t>(v % 10));
  return Run(rows::kSetClock, handle, d);
}

WEL32_API int dc_getreadertime(int handle, short* year, short* month, short* day, short* hour, short* minute,
                               short* second) {
  Reply r;
  int result = Run(rows::kGetClock, handle, {}, &r);
  if (result != 0) return result;
  if (r.bytes.size() < 12) return -1;
  short* out[6] = {year, month, day, hour, minute, second};
  // Joins the digit pairs again, 5 and 9 to 59; a null pointer skips its value.
  for (int i = 0; i < 6; ++i)
    if (out[i]) *out[i] = static_cast<short>(r.bytes[2 * i] * 10 + r.bytes[2 * i + 1]);
  return 0;
}

WEL32_API int dc_srd_eeprom(int handle, int offset, int length, unsigned char* data) {
  if (!LengthFits(length)) return -1;
  Reply r;
  int result = Run(rows::kEepromRead, handle,
                   Data{}.Be32(static_cast<uint32_t>(offset + kUserEepromOffset)).Be32(static_cast<uint32_t>(length)),
                   &r);
  // A reply shorter than asked for fills only the start of `data`, and the result is still 0.
  if (result == 0 && data) std::memcpy(data, r.bytes.data(), std::min(r.bytes.size(), static_cast<size_t>(length)));
  return result;
}

WEL32_API int dc_swr_eeprom(int handle, int offset, int length, unsigned char* data) {
  if (!LengthFits(length)) return -1;
  return Run(rows::kEepromWrite, handle,
             Data{}
                 .Be32(static_cast<uint32_t>(offset + kUserEepromOffset))
                 .Be32(static_cast<uint32_t>(length))
                 .Bytes(data, static_cast<size_t>(length)));
}

// The address is used as given, without the 64 that the EEPROM exports add.
WEL32_API int dc_read_flash(int handle, int address, int length, unsigned char* data) {
  if (!LengthFits(length)) return -1;
  Reply r;
  int result = Run(rows::kFlashRead, handle,
                   Data{}.Be32(static_cast<uint32_t>(address)).Be32(static_cast<uint32_t>(length)), &r);
  if (result == 0 && data) std::memcpy(data, r.bytes.data(), std::min(r.bytes.size(), static_cast<size_t>(length)));
  return result;
}

WEL32_API int dc_write_flash(int handle, int address, int length, unsigned char* data) {
  if (!LengthFits(length)) return -1;
  return Run(rows::kFlashWrite, handle,
             Data{}
                 .Be32(static_cast<uint32_t>(address))
                 .Be32(static_cast<uint32_t>(length))
                 .Bytes(data, static_cast<size_t>(length)));
}

WEL32_API int DC_IFD_read_flash(int handle, int address, int length, unsigned char* data) {
  return dc_read_flash(handle, address, length, data);
}
WEL32_API int DC_IFD_write_flash(int handle, int address, int length, unsigned char* data) {
  return dc_write_flash(handle, address, length, data);
}

WEL32_API int dc_setID(int handle, const char* text, int length) {
  // The terminal takes at most the 11 bytes the text decodes to.
  if (!text || length <= 0 || length % 2 != 0 || length / 2 > 11) return -1;
  uint8_t bytes[11] = {};
  if (!DecodeHex(text, static_cast<size_t>(length / 2), bytes)) return -1;
  if (!FindPort(handle, nullptr)) return -1;
  // Goes out without a frame and without waiting for a reply, so 0 says only that the bytes were
  // written.
  return WriteRaw(handle, bytes, static_cast<size_t>(length / 2));
}

WEL32_API int DC_GetVerInfo(int handle, char* text) {
  uint8_t record[604];
  // Offset 0 here is EEPROM address 64, since dc_srd_eeprom adds the user offset.
  int r = dc_srd_eeprom(handle, 0, sizeof record, record);
  if (r != 0) return r;
  std::string version;
  ParseVersionRecord(record, sizeof record, &version);
  if (text) {
    std::memcpy(text, version.data(), version.size());
    text[version.size()] = '\0';
  }
  return 0;
}

WEL32_API int DC_GetSnrInfo(int handle, unsigned char* out) {
  uint8_t record[16];
  // Offset 300 lies within the 604 bytes that DC_GetVerInfo reads as its record.
  int r = dc_srd_eeprom(handle, 300, sizeof record, record);
  if (r != 0) return r;
  if (out) {
    out[0] = record[0];
    out[1] = record[1];
    // The first two bytes go out as they are and the other 14 as 28 hexadecimal digits, so `out`
    // receives 30 bytes.
    EncodeHex(record + 2, 14, reinterpret_cast<char*>(out) + 2);
  }
  return 0;
}

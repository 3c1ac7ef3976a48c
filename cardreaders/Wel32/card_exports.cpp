// Contactless type A, processor cards, contact slots and the DC_ICC family.
#include "card_rules.h"
#include "command_table.h"
#include "exports.h"
#include "frame.h"
#include "ports.h"
#include "text_twin.h"

#include <chrono>
#include <thread>

using namespace wel32;

namespace {

// Copies at most four bytes and starts from 0, so a shorter reply leaves the remaining bytes zero.
// On a little-endian host the bytes 04 A1 B2 C3 become 0xC3B2A104. The byte order is deliberately
// not converted, because SelectData must turn the number back into the same bytes.
WelUlong SerialFrom(const std::vector<uint8_t>& bytes) {
  WelUlong serial = 0;
  std::memcpy(&serial, bytes.data(), std::min<size_t>(4, bytes.size()));
  return serial;
}

// The serial's four bytes in memory order, as the terminal gave them.
Data SelectData(uint8_t variant, WelUlong serial) {
  // This undoes SerialFrom: with variant 0, 0xC3B2A104 goes out as 00 04 A1 B2 C3. Building these
  // bytes with Be32 instead would reverse the serial on a little-endian host.
  uint8_t raw[4];
  std::memcpy(raw, &serial, 4);
  return Data{variant}.Bytes(raw, 4);
}

// The variant byte is what separates dc_select (0) from dc_select2 (1). *size is written only when
// the command succeeded and its reply holds at least one byte, so callers set a default first, as
// dc_card does.
int Select(int handle, uint8_t variant, WelUlong serial, unsigned char* size) {
  Reply r;
  int result = Run(rows::kSelect, handle, SelectData(variant, serial), &r);
  if (r.ok() && size && !r.bytes.empty()) *size = r.bytes[0];
  return result;
}

// On failure *serial keeps its old value, which dc_card relies on when it starts from 0.
int Anticoll(int handle, uint8_t value, WelUlong* serial) {
  Reply r;
  int result = Run(rows::kAnticoll, handle, {value}, &r);
  if (r.ok() && serial) *serial = SerialFrom(r.bytes);
  return result;
}

// Reply and its length, for the APDU exchanges with 8- or 32-bit lengths.
// A reply whose length travels in one byte is never copied past 255 bytes.
template <class Length>
int RunWithLength(const Row& row, int handle, const Data& data, Length* length, unsigned char* reply) {
  // *length changes only on success. The count is limited before the cast because 256 would wrap
  // to 0 in one byte. It is set even when `reply` is null, since RunInto counts the bytes without
  // needing a destination.
  size_t n = 0;
  size_t capacity = sizeof(Length) == 1 ? 255 : kMaxReplyData;
  int result = RunInto(row, handle, data, reply, &n, capacity);
  if (result == 0 && length) *length = static_cast<Length>(n);
  return result;
}

// Both tables are indexed by slot - 1 and must stay in step. Slot 1 is selected with 0x0C and
// reset with first parameter 3, the pair dc_check_cpu also uses; slot 2 uses 0x0D and 1.
constexpr uint8_t kSlotBytes[] = {0x0C, 0x0D, 0x0E, 0x0F, 0x10};
constexpr uint8_t kSlotResetP1[] = {3, 1, 2, 4, 5};

// Must be tested before either slot table is indexed; slot 0 would read index -1.
bool SlotValid(int slot) { return slot >= 1 && slot <= 5; }

// The low byte of a failed result's magnitude.
int StatusOf(int result) { return (-result) & 0xFF; }

}  // namespace

// Succeeds in one of two ways: the card answers the request, or dc_card_pro activates it. In the
// second case the card is already activated when the call returns.
WEL32_API int dc_request(int handle, unsigned char mode, unsigned short* tagType) {
  Reply r;
  if (Run(rows::kRequest, handle, {mode}, &r) == 0) {
    // The type arrives low byte first: 04 00 gives 0x0004. A reply under two bytes still counts as
    // success but leaves *tagType alone.
    if (tagType && r.bytes.size() >= 2) *tagType = static_cast<unsigned short>(r.bytes[0] | r.bytes[1] << 8);
    return 0;
  }
  // A 14443-4 card that does not answer the request may still activate.
  unsigned char length = 0, answer[256];
  // dc_card_pro stores at most 255 bytes, so this buffer is large enough. Its result is the raw
  // one, so a failure is folded to -1 here to match the request's own rule.
  int pro = dc_card_pro(handle, &length, answer);
  if (pro != 0) return -1;
  // No request answer exists on this path, so 8 is supplied as the type.
  if (tagType) *tagType = 8;
  return pro;
}

WEL32_API int dc_anticoll(int handle, unsigned char bits, WelUlong* serial) { return Anticoll(handle, bits, serial); }
// The level is sent plus one: level 0 sends 1 and level 1 sends 2. The cast keeps the sum to one
// byte, so 255 wraps to 0.
WEL32_API int dc_anticoll2(int handle, unsigned char level, WelUlong* serial) {
  return Anticoll(handle, static_cast<uint8_t>(level + 1), serial);
}
WEL32_API int dc_select(int handle, WelUlong serial, unsigned char* size) { return Select(handle, 0, serial, size); }
WEL32_API int dc_select2(int handle, WelUlong serial, unsigned char* size) { return Select(handle, 1, serial, size); }

// The three steps run in order whatever the first two return, and only the select decides the
// result. If the anticollision fails, `found` is still 0 and the select is sent with serial 0.
// *serial is stored even when the select fails.
WEL32_API int dc_card(int handle, unsigned char mode, WelUlong* serial) {
  unsigned short tag = 0;
  WelUlong found = 0;
  unsigned char size = 0;
  dc_request(handle, mode, &tag);
  dc_anticoll(handle, 0, &found);
  int result = dc_select(handle, found, &size);
  if (serial) *serial = found;
  return result;
}

WEL32_API int dc_card_chr(int handle, unsigned char mode, WelUlong* serial) {
  WelUlong found = 0;
  int result = dc_card(handle, mode, &found);
  // Reverses the bytes so that, on a little-endian host, the number printed in hex reads in the
  // terminal's order: 0xC3B2A104 becomes 0x04A1B2C3.
  if (serial) *serial = __builtin_bswap32(found);
  return result;
}

// Sends eight bytes: mode, sector, then the six key bytes.
WEL32_API int dc_load_key(int handle, unsigned char mode, unsigned char sector, unsigned char* key) {
  return Run(rows::kLoadKey, handle, Data{mode, sector}.Bytes(key, 6));
}
WEL32_API int dc_authentication(int handle, unsigned char mode, unsigned char sector) {
  return Run(rows::kAuthentication, handle, {mode, sector});
}
WEL32_API int dc_authentication_pass(int handle, unsigned char mode, unsigned char block, unsigned char* key) {
  return Run(rows::kAuthenticationPass, handle, Data{mode, block}.Bytes(key, 6));
}
WEL32_API int dc_halt(int handle) { return Run(rows::kHalt, handle); }
// The copy stops at 16 bytes even if the reply is longer, and no count is handed back.
WEL32_API int dc_read(int handle, unsigned char block, unsigned char* data) {
  return RunInto(rows::kRead, handle, {block}, data, nullptr, 16);
}
// Sends 17 bytes: the block number and 16 bytes of data.
WEL32_API int dc_write(int handle, unsigned char block, unsigned char* data) {
  return Run(rows::kWrite, handle, Data{block}.Bytes(data, 16));
}
// The value travels most significant byte first, unlike a serial: 1000 goes out as 00 00 03 E8.
// dc_increment and dc_decrement use the same layout, and dc_readval reads it back with Be32At.
WEL32_API int dc_initval(int handle, unsigned char block, WelUlong value) {
  return Run(rows::kInitVal, handle, Data{block}.Be32(value));
}
WEL32_API int dc_increment(int handle, unsigned char block, WelUlong value) {
  return Run(rows::kIncrement, handle, Data{block}.Be32(value));
}
WEL32_API int dc_decrement(int handle, unsigned char block, WelUlong value) {
  return Run(rows::kDecrement, handle, Data{block}.Be32(value));
}
WEL32_API int dc_readval(int handle, unsigned char block, WelUlong* value) {
  Reply r;
  int result = Run(rows::kReadVal, handle, {block}, &r);
  if (r.ok() && value && r.bytes.size() >= 4) *value = Be32At(r.bytes.data());
  // A successful command with fewer than four reply bytes holds no whole value, so it is turned
  // into -1 and *value stays unchanged.
  return r.ok() && r.bytes.size() < 4 ? -1 : result;
}
WEL32_API int dc_valuebackup(int handle, unsigned char from, unsigned char to) {
  return Run(rows::kValueBackup, handle, {from, to});
}
WEL32_API int dc_reset(int handle) { return Run(rows::kReset, handle); }
WEL32_API int dc_config_card(int handle, unsigned char cardType) { return Run(rows::kConfigCard, handle, {cardType}); }
WEL32_API int dc_reset_ant_off(int handle) { return Run(rows::kAntennaOff, handle); }
WEL32_API int dc_reset_ant_on(int handle) { return Run(rows::kAntennaOn, handle); }
// Sends the same command byte, 0x55, as dc_card_status. This one returns the raw result, while the
// other reduces any failure to -1.
WEL32_API int dc_card_exist(int handle) { return Run(rows::kCardExist, handle); }
WEL32_API int dc_card_status(int handle) { return Run(rows::kCardStatus, handle); }
WEL32_API int dc_multi_uid(int handle, unsigned char* data) { return RunInto(rows::kMultiUid, handle, {}, data); }
WEL32_API int dc_uid_ats(int handle, char* text) {
  Reply r;
  int result = Run(rows::kUidAts, handle, {}, &r);
  if (r.ok() && text) {
    // Two digits are written per byte and the terminator is added afterwards: a 7-byte reply fills
    // text[0] to text[13] and puts the NUL at text[14].
    EncodeHex(r.bytes.data(), r.bytes.size(), text);
    text[2 * r.bytes.size()] = '\0';
  }
  return result;
}
WEL32_API int dc_rf_sim(int handle, unsigned char length, unsigned char* data, unsigned char* replyLength,
                        unsigned char* reply) {
  return RunWithLength(rows::kRfSim, handle, Data{}.Bytes(data, length), replyLength, reply);
}
WEL32_API int dc_set_pcdrate(int handle, unsigned char rate) { return Run(rows::kSetPcdRate, handle, {rate}); }
WEL32_API int dc_get_piccrate(int handle, unsigned char* rates) {
  return RunInto(rows::kGetPiccRate, handle, {}, rates);
}

// ---- Processor cards ----

WEL32_API int dc_card_pro(int handle, unsigned char* length, unsigned char* answer) {
  Reply r;
  int result = Run(rows::kCardPro, handle, {}, &r);
  if (r.ok()) {
    // The first reply byte is not passed on, so 11 reply bytes give an answer of 10. The empty
    // test comes first because size() - 1 would wrap on an empty reply. The 255 limit keeps the
    // count within *length.
    size_t n = r.bytes.empty() ? 0 : std::min<size_t>(255, r.bytes.size() - 1);
    if (answer && n) std::memcpy(answer, r.bytes.data() + 1, n);
    if (length) *length = static_cast<unsigned char>(n);
  }
  return result;
}

WEL32_API int dc_pro_reset(int handle, unsigned char* length, unsigned char* answer) {
  // The caller's answer and length are filled here, before the select below, which uses its own
  // `n` and `reply` so that it cannot overwrite them.
  int result = RunWithLength(rows::kProReset, handle, {}, length, answer);
  if (result == 0) {
    // Select the master file 3F00; its answer does not matter.
    unsigned char select[] = {0x00, 0xA4, 0x00, 0x00, 0x02, 0x3F, 0x00};
    unsigned char n = 0, reply[kMaxReplyData];
    // Timeout 7 and frame size 0x38 lead the data, so the bytes sent are 07 38 00 A4 00 00 02 3F
    // 00. The result is dropped: a card that refuses the select still counts as reset.
    dc_pro_commandlink(handle, sizeof select, select, &n, reply, 7, 0x38);
  }
  return result;
}

// The timeout byte goes before the APDU, and no APDU length is placed in the data;
// dc_cpuapdusource, by contrast, sends one.
WEL32_API int dc_pro_commandsource(int handle, unsigned char length, unsigned char* apdu,
                                   unsigned char* replyLength, unsigned char* reply, unsigned char timeout) {
  return RunWithLength(rows::kProCommandSource, handle, Data{timeout}.Bytes(apdu, length), replyLength, reply);
}

WEL32_API int dc_pro_commandlink(int handle, unsigned char length, unsigned char* apdu, unsigned char* replyLength,
                                 unsigned char* reply, unsigned char timeout, unsigned char frameSize) {
  return RunWithLength(rows::kProCommandLink, handle, Data{timeout, frameSize}.Bytes(apdu, length), replyLength,
                       reply);
}

WEL32_API int dc_pro_commandlinkEXT(int handle, unsigned int length, unsigned char* apdu, unsigned int* replyLength,
                                    unsigned char* reply, unsigned char timeout, unsigned char frameSize) {
  // Tested before anything is built or sent. The limit applies to the APDU alone; the timeout and
  // frame size add two more bytes, up to 6002 in all.
  if (length > kMaxCommandData) return -1;
  // With a 32-bit length type, RunWithLength allows kMaxReplyData bytes where the one-byte version
  // stops at 255.
  return RunWithLength(rows::kProCommandLink, handle, Data{timeout, frameSize}.Bytes(apdu, length), replyLength,
                       reply);
}

// ---- Contact slots ----

WEL32_API int dc_setcpu(int handle, unsigned char slot) { return Run(rows::kSetCpu, handle, {slot}); }

// The row keeps the raw result because DC_ICC_Reset reads the terminal's status out of it. With
// the -1 rule every failure would look alike there.
WEL32_API int dc_cpureset(int handle, unsigned char p1, unsigned char p2, unsigned char p3, unsigned char* length,
                          unsigned char* answer, unsigned char* t1) {
  Reply r;
  int result = Run(rows::kCpuReset, handle, {p1, p2, p3}, &r);
  if (r.ok()) {
    // Cut before the copy, the count and the T=1 test, so that all three work from the same bytes
    // and the count fits in one byte.
    r.bytes.resize(std::min<size_t>(255, r.bytes.size()));
    if (answer && !r.bytes.empty()) std::memcpy(answer, r.bytes.data(), r.bytes.size());
    if (length) *length = static_cast<unsigned char>(r.bytes.size());
    if (t1) *t1 = AnnouncesT1(r.bytes.data(), r.bytes.size()) ? 1 : 0;
  }
  return result;
}

// The slot and the APDU length precede the APDU: for slot 0x0C, the APDU 00 84 00 00 08 goes out
// as 0C 05 00 84 00 00 08. The last parameter is not used.
WEL32_API int dc_cpuapdusource(int handle, unsigned char slot, unsigned char length, unsigned char* apdu,
                               unsigned char* replyLength, unsigned char* reply, unsigned char) {
  return RunWithLength(rows::kCpuApdu, handle, Data{slot, length}.Bytes(apdu, length), replyLength, reply);
}

WEL32_API int dc_cpuapdu(int handle, unsigned char slot, unsigned char length, unsigned char* apdu,
                         unsigned char* replyLength, unsigned char* reply, unsigned char ignored) {
  return dc_cpuapdusource(handle, slot, length, apdu, replyLength, reply, ignored);
}

// Selects slot byte 0x0C and resets it with 3, 1, 2, the same steps DC_ICC_CardInsert takes for
// slot 1. The answer is thrown away, and a failed reset returns its raw negative result.
WEL32_API int dc_check_cpu(int handle) {
  int r = dc_setcpu(handle, 0x0C);
  if (r < 0) return r;
  unsigned char length = 0, answer[256], t1 = 0;
  r = dc_cpureset(handle, 3, 1, 2, &length, answer, &t1);
  return r < 0 ? r : 0;
}

WEL32_API int dc_down_cpu(int handle) { return Run(rows::kDownCpu, handle); }
WEL32_API int dc_slot_status(int handle) { return Run(rows::kSlotStatus, handle); }

// ---- DC_ICC family ----

WEL32_API int DC_ICC_Reset(int handle, int slot, unsigned char* answer, unsigned char* length) {
  // The handle is tested before the slot, so a bad handle reports CheckHandle's code even if the
  // slot is also out of range.
  int check = CheckHandle(handle);
  if (check != 0) return check;
  if (!SlotValid(slot)) return -5;
  if (dc_setcpu(handle, kSlotBytes[slot - 1]) != 0) return -8;
  unsigned char n = 0, t1 = 0, atr[256];
  int r = dc_cpureset(handle, kSlotResetP1[slot - 1], 1, 3, &n, atr, &t1);
  if (r != 0) {
    // A raw result of -134 gives status 0x86 and so -2; -192 gives 0xC0 and so -9. Other failures
    // become -3.
    int status = StatusOf(r);
    return status == 0x86 ? -2 : status == 0xC0 ? -9 : -3;
  }
  // dc_cpureset caps `n` at 255, so `atr` cannot overflow and the caller needs room for at most
  // 255 bytes.
  if (answer) std::memcpy(answer, atr, n);
  if (length) *length = n;
  return 0;
}

WEL32_API int DC_ICC_PowerOff(int handle, int slot) {
  int check = CheckHandle(handle);
  if (check != 0) return check;
  // Power the card down: select its slot, then 0x34.
  if (!SlotValid(slot) || dc_setcpu(handle, kSlotBytes[slot - 1]) != 0 || dc_down_cpu(handle) != 0) return -3;
  return 0;
}

namespace {

// Returns the card's two status bytes as a non-negative number, or a negative code. The slot byte
// is part of the command data, so dc_setcpu is not called here.
int IccApdu(int handle, int slot, const unsigned char* apdu, int length, unsigned char* response,
            int* responseLength, bool pps) {
  int check = CheckHandle(handle);
  if (check != 0) return check;
  if (!SlotValid(slot)) return -5;
  // The caller's length is replaced, so `apdu` must hold four bytes even if another length was
  // passed.
  if (pps) length = 4;
  // The APDU's length travels in one byte.
  if (length < 0 || length > 255 || (length > 0 && !apdu)) return -6;
  // The extra zero byte is what gets sent as the fifth byte when a four-byte APDU is lengthened
  // below.
  std::vector<uint8_t> buffer(static_cast<size_t>(length) + 1, 0);
  if (length) std::memcpy(buffer.data(), apdu, static_cast<size_t>(length));
  // A bare header gains a zero byte: 00 84 00 00 is sent as 00 84 00 00 00 with length 5. A PPS
  // request is exempt and stays at four bytes.
  size_t send = (!pps && length == 4) ? 5 : static_cast<size_t>(length);
  // Instruction 0xC0 is GET RESPONSE in ISO 7816-4; it is sent after a 5 ms pause. The length test
  // keeps a one-byte APDU from being judged by the padding.
  if (!pps && length >= 2 && buffer[1] == 0xC0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The terminal's status decides the code, so the raw result is kept.
  Reply r = Send(handle, rows::kCpuApdu.command,
                 Data{kSlotBytes[slot - 1], static_cast<uint8_t>(send)}.Bytes(buffer.data(), send));
  if (!r.ok()) {
    int status = StatusOf(r.result);
    return status == 0x86 ? -2 : status == 0x8F ? -4 : -3;
  }
  // The last two reply bytes are the card's status, so a shorter reply cannot be split and n below
  // would wrap.
  if (r.bytes.size() < 2) return -3;
  size_t n = r.bytes.size() - 2;
  if (response && n) std::memcpy(response, r.bytes.data(), n);
  if (responseLength) *responseLength = static_cast<int>(n);
  // 90 00 returns 0x9000 (36864). The response holds only the bytes before these two, and its
  // length may be 0.
  return r.bytes[n] * 256 + r.bytes[n + 1];
}

}  // namespace

WEL32_API int DC_ICC_ApduCommand(int handle, int slot, const unsigned char* apdu, int length,
                                 unsigned char* response, int* responseLength) {
  return IccApdu(handle, slot, apdu, length, response, responseLength, false);
}

WEL32_API int DC_ICC_ApduCommand_pps(int handle, int slot, const unsigned char* apdu, int length,
                                     unsigned char* response, int* responseLength) {
  return IccApdu(handle, slot, apdu, length, response, responseLength, true);
}

// Finds a card by resetting it, so a card already in use loses its session state. Any reset
// failure gives -2, without the finer codes of DC_ICC_Reset.
WEL32_API int DC_ICC_CardInsert(int handle, int slot) {
  int check = CheckHandle(handle);
  if (check != 0) return check;
  if (!SlotValid(slot)) return -5;
  if (dc_setcpu(handle, kSlotBytes[slot - 1]) != 0) return -8;
  unsigned char n = 0, t1 = 0, atr[256];
  return dc_cpureset(handle, kSlotResetP1[slot - 1], 1, 2, &n, atr, &t1) != 0 ? -2 : 0;
}

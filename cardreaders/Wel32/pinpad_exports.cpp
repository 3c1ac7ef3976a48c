// The terminal keyboard (0x70-0x74) and the external PIN pad through the
// pass-through command 0x17: presence, reset, key loading, PIN entry and
// the PIN blocks opened with the settings' key and account number.
#include "command_table.h"
#include "exports.h"
#include "frame.h"
#include "pin_block.h"
#include "pin_settings.h"
#include "ports.h"

#include <openssl/crypto.h>

#include <cstring>
#include <string>
#include <vector>

using namespace wel32;

namespace {

constexpr Row kKeyboardInit{0x70, Rule::kAsIs}, kKeyboardRead{0x71, Rule::kMinusOne},
    kKeyboardReread{0x72, Rule::kMinusOne}, kInnerKeyboardRead{0x74, Rule::kMinusOne};
constexpr uint8_t kPassThrough = 0x17;
constexpr uint8_t kPresenceWait = 1, kPasswordPresenceWait = 2, kResetWait = 20, kMaxEntryWait = 30;

using Bytes = std::vector<uint8_t>;

// A buffer of PIN or key material, wiped when it goes.
struct Secret {
  Bytes bytes;
  ~Secret() {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
  }
};

// The first reply byte is skipped and the rest is copied without a terminator, so a caller that
// wants a string must pass a zeroed buffer, as DC_IFD_GetInputPass does. On failure, or when at
// most that first byte came, `text` stays untouched.
int KeyboardRead(const Row& row, int handle, unsigned char value, char* text) {
  Reply r;
  int result = Run(row, handle, {value}, &r);
  if (result == 0 && text && r.bytes.size() > 1) std::memcpy(text, r.bytes.data() + 1, r.bytes.size() - 1);
  return result;
}

// One pass-through step: the wait byte and the pad bytes; the pad's answer.
int Step(int handle, uint8_t wait, const Bytes& bytes, Bytes* answer) {
  Reply r = Send(handle, kPassThrough, Data{wait}.Bytes(bytes.data(), bytes.size()));
  // A reply that is not ok empties the answer, so bytes of an earlier step can't be taken for this
  // one's.
  if (answer) *answer = r.ok() ? r.bytes : Bytes();
  return r.result;
}

// Pad digit encoding: each hexadecimal digit d as the byte 0x30 + d.
void PadDigits(const uint8_t* data, size_t n, Bytes* out) {
  // High nibble first: 0x1F goes out as 0x31 0x3F. Digits above 9 run on through 0x3A to 0x3F and
  // do not become the letters A to F.
  for (size_t i = 0; i < n; ++i) {
    out->push_back(static_cast<uint8_t>(0x30 + (data[i] >> 4)));
    out->push_back(static_cast<uint8_t>(0x30 + (data[i] & 15)));
  }
}

std::string Hex(const Bytes& bytes) {
  std::string text(2 * bytes.size(), '\0');
  if (!bytes.empty()) EncodeHex(bytes.data(), bytes.size(), &text[0]);
  return text;
}

// The pad operations; *output gets what the operation gives the caller.
int PadOperation(int handle, int op, const uint8_t* data, size_t length, uint8_t wait, Bytes* output) {
  const Bytes crlf = {0x0D, 0x0A};
  // Builds a pad command: the head, the optional middle and a closing CR LF. The one-byte commands
  // (0x89 and the entry codes) go out without that ending.
  auto seq = [&](std::initializer_list<uint8_t> head, const Bytes& middle = {}) {
    Bytes b(head);
    b.insert(b.end(), middle.begin(), middle.end());
    b.insert(b.end(), crlf.begin(), crlf.end());
    return b;
  };
  Bytes first, second;
  output->clear();
  switch (op) {
    case 0:
      if (Step(handle, wait, seq({0x1B, 0x52}), output) != 0) return -1;
      return 0;
    case 53:
      if (Step(handle, wait, {0x89}, &first) != 0) return -1;
      // Presence needs an answer that begins with "OK"; an exchange that worked but brought
      // something else still counts as no pad.
      return first.size() >= 2 && first[0] == 'O' && first[1] == 'K' ? 0 : -1;
    case 56: case 57: case 58: case 59: {
      // Indexed by op - 56, and the codes are not in numeric order: 56 sends 0x82, 57 sends 0x81,
      // 58 sends 0x84 and 59 sends 0x85.
      static const uint8_t kEntry[] = {0x82, 0x81, 0x84, 0x85};
      return Step(handle, wait, {kEntry[op - 56]}, output) == 0 ? 0 : -1;
    }
    case 5: case 105: {
      // Both steps must carry the same k: 0x30 for operation 5, 0x31 for 105.
      uint8_t k = op == 5 ? 0x30 : 0x31;
      if (!data || length < 8) return -1;
      if (Step(handle, wait, seq({0x1B, 0x41, 0x30, k, 0x30, 0x30}), &first) != 0) return -1;
      Bytes digits;
      PadDigits(data, 8, &digits);
      if (Step(handle, wait, seq({0x1B, 0x53, 0x30, k, 0x30, 0x30}, digits), &second) != 0) return -1;
      *output = first;
      // The second answer follows the first with no mark between them.
      output->insert(output->end(), second.begin(), second.end());
      return 0;
    }
    case 55: case 155: {
      uint8_t k = op == 55 ? 0x30 : 0x31;
      if (!data || length < 16) return -1;
      Bytes digits;
      // The 16 input bytes become 32 pad digits in a single command.
      PadDigits(data, 16, &digits);
      return Step(handle, wait, seq({0x1B, 0x4D, 0x30, k}, digits), output) == 0 ? 0 : -1;
    }
    case 10: case 210: {
      if (!data || length < 12) return -1;
      uint8_t k = op == 10 ? 0x30 : 0x31, slot = op == 10 ? 0x31 : 0x33;
      if (Step(handle, wait, seq({0x1B, 0x41, 0x30, k, 0x30, 0x30}), &first) != 0) return -1;
      Bytes account(data + length - 13, data + length - 1);
      if (Step(handle, wait, seq({0x1B, 0x49, 0x30, slot}, account), &second) != 0) return -1;
      // The answer goes back as hexadecimal text, twice its length: 8 bytes give the 16 characters
      // that DC_GetPassword1 insists on.
      std::string text = Hex(second);
      output->assign(text.begin(), text.end());
      return 0;
    }
    case 11: case 12: {
      if (Step(handle, wait, seq({0x1B, 0x41, 0x30, 0x30, 0x30, 0x30}), &first) != 0) return -1;
      // Operations 11 and 12 differ in this byte alone.
      uint8_t kind = op == 11 ? 0x31 : 0x30;
      if (Step(handle, wait, seq({0x1B, 0x46, kind, 0x31}), &second) != 0) return -1;
      std::string text = Hex(second);
      output->assign(text.begin(), text.end());
      return 0;
    }
    default:
      return 0;
  }
}

// Copies `reply` up to its first zero byte, no terminator.
void CopyToZero(const Bytes& reply, char* out) {
  if (!out) return;
  size_t n = 0;
  while (n < reply.size() && reply[n] != 0) ++n;
  if (n) std::memcpy(out, reply.data(), n);
}

// Decrypts hexadecimal digits with single DES under the settings' key.
bool OpenWithKey(const std::string& digits, const std::string& key, Secret* bytes) {
  // Each DES block is 8 bytes, so 16 hexadecimal digits; partial blocks are refused. A key that is
  // not set is an empty string and fails here too.
  if (key.size() != 16 || digits.empty() || digits.size() % 16 != 0) return false;
  std::string plain(digits.size(), '\0');
  // TriDES_hex takes and gives hexadecimal text, so its result still has to be decoded: 16 digits
  // end as 8 bytes. The text form holds the same secret, hence the wipe below.
  TriDES_hex(0, digits.c_str(), static_cast<int>(digits.size()), key.c_str(), &plain[0]);
  bytes->bytes.resize(digits.size() / 2);
  bool ok = DecodeHex(plain.c_str(), bytes->bytes.size(), bytes->bytes.data());
  OPENSSL_cleanse(&plain[0], plain.size());
  return ok;
}

// Its constructor runs while the library loads and hands OpenByName the pad's initialisation
// through a pointer, so ports.cpp needs no knowledge of the pad. The pointer starts as a constant
// null, set before constructors run, so the order in which the files start up can't undo this.
struct InstallKeypadInit {
  InstallKeypadInit() { g_keypadInit = &DC_outkeyboard_init; }
} g_installKeypadInit;

}  // namespace

// ---- Terminal keyboard ----

WEL32_API int dc_outkeyboard_init(int handle, unsigned char value) { return Run(kKeyboardInit, handle, {value}); }
WEL32_API int dc_outkeybord_read(int handle, unsigned char value, char* text) {
  return KeyboardRead(kKeyboardRead, handle, value, text);
}
WEL32_API int dc_outkeybord_reread(int handle, unsigned char value, char* text) {
  return KeyboardRead(kKeyboardReread, handle, value, text);
}
WEL32_API int dc_inkeybord_read(int handle, unsigned char value, char* text) {
  return KeyboardRead(kInnerKeyboardRead, handle, value, text);
}

WEL32_API int DC_IFD_GetInputPass(int handle, unsigned char value, unsigned char* length, char* text) {
  // Zeroed and one byte longer than the largest reply, because the read adds no terminator of its
  // own.
  char buffer[kMaxReplyData + 1] = {0};
  int result = dc_inkeybord_read(handle, value, buffer);
  if (result != 0) return -1;
  // The count goes back in one byte, so it stops at 255; `text` needs room for one byte more than
  // the count.
  size_t n = strnlen(buffer, 255);
  if (text) {
    std::memcpy(text, buffer, n);
    text[n] = '\0';
  }
  if (length) *length = static_cast<unsigned char>(n);
  OPENSSL_cleanse(buffer, sizeof buffer);
  return 0;
}

WEL32_API int dc_getinputpass(int, unsigned char, unsigned char*, char*) { return -1; }
WEL32_API int DC_IFD_outkeybord_reread(int, unsigned char, char*) { return 0; }

// ---- PIN pad ----

WEL32_API int SD_InstallKey(int handle, unsigned char wait, unsigned char length, const unsigned char* bytes,
                            unsigned char* replyLength, unsigned char* reply) {
  Bytes answer;
  // With a null `bytes` the wait byte goes out alone, whatever `length` says.
  int result = Step(handle, wait, Bytes(bytes, bytes ? bytes + length : bytes), &answer);
  if (result != 0) return result;
  // *replyLength is a single byte, so a longer answer is cut to 255.
  size_t n = std::min<size_t>(answer.size(), 255);
  if (replyLength) *replyLength = static_cast<unsigned char>(n);
  if (reply && n) std::memcpy(reply, answer.data(), n);
  return 0;
}

// `operation` is a PadOperation number. No output length is reported, so the caller must know how
// much the chosen operation yields and size `output` for it.
WEL32_API int SD_GetPanTrack(int handle, unsigned char operation, unsigned char* data, unsigned char dataLength,
                             unsigned char* output, unsigned char wait) {
  Secret out;
  int result = PadOperation(handle, operation, data, dataLength, wait, &out.bytes);
  if (result == 0 && output && !out.bytes.empty()) std::memcpy(output, out.bytes.data(), out.bytes.size());
  return result;
}

WEL32_API int SD_GetPassword(int handle, int type, unsigned char wait, char* pin) {
  Bytes none;
  // The pad has to answer before an entry is started: -38 means it did not, -39 that the entry
  // itself failed.
  if (PadOperation(handle, 53, nullptr, 0, kPasswordPresenceWait, &none) != 0) return -38;
  // Types 2, 3 and 4 select operations 57, 58 and 59; any other type falls back to 56.
  int op = type == 2 ? 57 : type == 3 ? 58 : type == 4 ? 59 : 56;
  Secret entry;
  // A longer wait is cut to the limit and not refused: 60 becomes 30.
  if (PadOperation(handle, op, nullptr, 0, wait > kMaxEntryWait ? kMaxEntryWait : wait, &entry.bytes) != 0)
    return -39;
  CopyToZero(entry.bytes, pin);
  return 0;
}

WEL32_API int SD_GetPassword_Two(int handle, unsigned char wait, char* pin) {
  // Zeroed because SD_GetPassword copies an entry without a terminator, and strcmp needs one.
  char first[100] = {0}, second[100] = {0};
  int result = SD_GetPassword(handle, 4, wait, first);
  // The second entry is asked for only when the first succeeded. Entries that differ give -40, and
  // `pin` is written only when both agree.
  if (result == 0) result = SD_GetPassword(handle, 2, wait, second);
  first[99] = second[99] = '\0';
  if (result == 0 && std::strcmp(first, second) != 0) result = -40;
  if (result == 0 && pin) std::memcpy(pin, first, std::strlen(first) + 1);
  OPENSSL_cleanse(first, sizeof first);
  OPENSSL_cleanse(second, sizeof second);
  return result;
}

WEL32_API int DC_outkeyboard_init(int handle) {
  Bytes answer;
  // The short presence check comes first, so a missing pad costs a wait of 1 and not the reset's
  // 20. A result of 0 makes OpenByName mark the pad as present.
  if (PadOperation(handle, 53, nullptr, 0, kPresenceWait, &answer) != 0) return -1;
  return PadOperation(handle, 0, nullptr, 0, kResetWait, &answer);
}

WEL32_API int DC_GetPassword(int handle, int, int, unsigned char wait, char* pin) {
  // OpenByName sets this flag after opening a terminal whose pad answered; until then the result
  // is -84.
  if (!g_keypadPresent) return -84;
  Bytes none;
  int result = PadOperation(handle, 53, nullptr, 0, kPresenceWait, &none);
  if (result != 0) return result;
  Secret entry;
  if (PadOperation(handle, 56, nullptr, 0, wait, &entry.bytes) != 0) return -82;
  CopyToZero(entry.bytes, pin);
  return 0;
}

WEL32_API int DC_GetPassword1(int handle, int, int, unsigned char wait, char* pin) {
  PinSettings settings = ReadPinSettings();
  const std::string& account = settings.accountNumber;
  // Twelve digits are used and the last one is left out, which makes 13 the minimum.
  if (account.size() < 13) return -82;
  Secret digits, block;
  if (PadOperation(handle, 10, reinterpret_cast<const uint8_t*>(account.data()), account.size(), wait,
                   &digits.bytes) != 0)
    return -82;
  std::string text(digits.bytes.begin(), digits.bytes.end());
  bool opened = text.size() == 16 && OpenWithKey(text, settings.pinBlockKey, &block);
  OPENSSL_cleanse(&text[0], text.size());
  char out[6] = {0};
  // These must be the same 12 digits that operation 10 sent to the pad, or the XOR yields a wrong
  // PIN. For a 30-digit account they are indexes 17 to 28.
  if (!opened || !OpenPinBlock(block.bytes.data(), account.c_str() + account.size() - 13, out)) return -82;
  size_t n = strnlen(out, sizeof out);
  // A PIN of four or five digits is copied with its zero byte, one of six digits without: 1234
  // writes five bytes, 123456 writes six.
  if (pin) std::memcpy(pin, out, n < sizeof out ? n + 1 : n);
  OPENSSL_cleanse(out, sizeof out);
  return 0;
}

WEL32_API int DC_GetPassword2(int handle, int, int, unsigned char wait, char* pin) {
  PinSettings settings = ReadPinSettings();
  Secret digits, bytes;
  if (PadOperation(handle, 11, nullptr, 0, wait, &digits.bytes) != 0) return -82;
  std::string text(digits.bytes.begin(), digits.bytes.end());
  bool opened = OpenWithKey(text, settings.pinBlockKey, &bytes);
  if (!text.empty()) OPENSSL_cleanse(&text[0], text.size());
  if (!opened) return -82;
  // The decrypted bytes are handed over as they are, with no PIN block check and no terminator.
  // `pin` must hold half as many bytes as the pad gave digits, so 8 for 16.
  if (pin) std::memcpy(pin, bytes.bytes.data(), bytes.bytes.size());
  return 0;
}

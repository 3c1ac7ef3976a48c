// The modules beside the card reader: the resident ID card module, the
// terminal keyboard, the external PIN pad behind the pass-through command
// 0x17, the LCD (glyphs also through 0x17) and the receipt printer.
#include <wel32_sim/terminal.h>

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace wel32sim {

namespace {

constexpr uint8_t kOk = 0x00, kRefused = 0x01, kNoCard = 0x86, kUnknown = 0x7F, kNoPad = 0xA1;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

bool StartsWith(const Bytes& d, std::initializer_list<uint8_t> head) {
  return d.size() >= head.size() && std::equal(head.begin(), head.end(), d.begin());
}

// A character that is no hex digit counts as 0; there is no error result.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Single DES under a 16-digit key (DES-EDE with K1 = K2), one block.
Bytes DesEncrypt(const std::string& keyDigits, const Bytes& block) {
  uint8_t key[16];
  // Both halves of the key get the same eight bytes, which makes EDE equal to single DES.
  // keyDigits must hold at least 16 characters, since the loop reads up to index 15.
  for (int i = 0; i < 8; ++i) key[i] = key[i + 8] = static_cast<uint8_t>(HexValue(keyDigits[2 * i]) << 4 | HexValue(keyDigits[2 * i + 1]));
  Bytes out(block.size());
  std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)> cipher(EVP_CIPHER_fetch(nullptr, "DES-EDE-ECB", nullptr),
                                                                 EVP_CIPHER_free);
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  int n = 0;
  EVP_EncryptInit_ex2(ctx.get(), cipher.get(), key, nullptr, nullptr);
  // With padding off, EncryptUpdate alone writes the full result for whole 8-byte blocks, so no
  // final call is needed. The block length must be a multiple of 8.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  EVP_EncryptUpdate(ctx.get(), out.data(), &n, block.data(), static_cast<int>(block.size()));
  return out;
}

// ISO 9564 format 0: 0L PPPP...F xor 0000 and the 12 account digits.
Bytes FormatZeroBlock(const std::string& pin, const std::string& account12) {
  // PIN 1234 with account 123456789012 gives 04 12 34 FF FF FF FF FF and 00 00 12 34 56 78 90 12,
  // whose xor is 04 12 26 CB A9 87 6F ED.
  std::string p = "0" + std::string(1, "0123456789ABC"[pin.size() & 15]) + pin;
  p.resize(16, 'F');
  std::string a = "0000" + account12;
  a.resize(16, '0');
  Bytes block(8);
  for (int i = 0; i < 8; ++i)
    block[i] = static_cast<uint8_t>((HexValue(p[2 * i]) << 4 | HexValue(p[2 * i + 1])) ^
                                    (HexValue(a[2 * i]) << 4 | HexValue(a[2 * i + 1])));
  return block;
}

}  // namespace

// Runs under the lock that Terminal::Process holds. The request is logged before the presence
// test, so the journal shows it even when no pad is attached.
uint8_t Terminal::HandlePad(const Bytes& d, Bytes* r) {
  PinPad& pad = state_.pad;
  if (d.empty()) return kRefused;
  Bytes p(d.begin() + 1, d.end());  // after the wait byte
  Log("pad wait " + std::to_string(d[0]) + ": " + HexSpaced(p));
  if (!pad.present) return kNoPad;
  // Takes the next queued entry and removes it, or falls back to the fixed pin once the queue is
  // empty. Refusals are tested before this is called, so a refused request uses up no entry.
  auto entry = [&]() -> std::string {
    if (!pad.entries.empty()) {
      std::string e = pad.entries.front();
      pad.entries.erase(pad.entries.begin());
      return e;
    }
    return pad.pin;
  };
  if (p == Bytes{0x89}) {
    *r = Text(pad.presenceAnswer);
    return kOk;
  }
  // Plain entry: the text goes back unencrypted with a closing zero byte, so 1234 is 31 32 33 34
  // 00.
  if (p.size() == 1 && (p[0] == 0x81 || p[0] == 0x82 || p[0] == 0x84 || p[0] == 0x85)) {
    if (pad.entryRefused) return kRefused;
    *r = Text(entry());
    r->push_back(0);
    return kOk;
  }
  if (StartsWith(p, {0x1B, 0x49}) && p.size() == 18) {  // PIN block entry with the account digits
    if (pad.entryRefused) return kRefused;
    // The 12 account digits sit at offsets 4 to 15; the size test above keeps this range inside
    // the request.
    pad.account.assign(p.begin() + 4, p.begin() + 16);
    *r = DesEncrypt(pad.pinKey, FormatZeroBlock(entry(), pad.account));
    return kOk;
  }
  if (StartsWith(p, {0x1B, 0x46})) {  // encrypted PIN entry
    if (pad.entryRefused) return kRefused;
    Bytes block = Text(entry());
    // Makes exactly one DES block: short text is filled with zeros and longer text is cut, so 1234
    // becomes 31 32 33 34 00 00 00 00.
    block.resize(8, 0);
    *r = DesEncrypt(pad.pinKey, block);
    return kOk;
  }
  // These two sequences are recorded whole, escape byte included; the reply is the same for
  // recorded and unrecorded ones.
  if (StartsWith(p, {0x1B, 0x53}) || StartsWith(p, {0x1B, 0x4D})) pad.installed.push_back(p);
  *r = Text("OK");  // reset, key selection and key loading
  return kOk;
}

uint8_t Terminal::HandleOutput(uint8_t command, const Bytes& d, Bytes* r) {
  Display& lcd = state_.display;
  Printer& printer = state_.printer;
  auto arg = [&](size_t i) -> uint8_t { return i < d.size() ? d[i] : 0; };
  switch (command) {
    case 0x17:
      // The first three bytes are read without a check because HandleModules sends 0x17 here only
      // when more than three are present.
      lcd.line = d[0];
      lcd.column = d[1];
      lcd.count = d[2];
      lcd.glyphs.assign(d.begin() + 3, d.end());
      Log("lcd glyphs line " + std::to_string(d[0]) + " column " + std::to_string(d[1]) + " count " +
          std::to_string(d[2]));
      return kOk;
    case 0x12: Log("lcd init"); return kOk;
    case 0x13: Log("lcd backlight " + std::to_string(arg(0))); return kOk;
    case 0x14: Log("lcd clear " + std::to_string(arg(0))); return kOk;
    case 0x15:
      Log("lcd char " + std::to_string(arg(0)) + " " + std::to_string(arg(1)) + " " + std::to_string(arg(2)));
      return kOk;
    case 0xBA:
      ++printer.printed;
      Log("print");
      return kOk;
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: {
      Bytes entry{command};
      entry.insert(entry.end(), d.begin(), d.end());
      printer.journal.push_back(entry);
      Log("printer " + HexSpaced(entry));
      // The journal entry is made before this test, so a refused line still shows up there. The
      // size test must come first because the line is read from byte 7.
      if (command == 0xC2 && d.size() >= 8 && printer.refuseLine == d[7]) return kRefused;
      return kOk;
    }
    case 0xC4: case 0xC5: case 0xC6: *r = printer.readSet; return kOk;
    case 0xCA: *r = {printer.paper}; return kOk;
    default:  // 0xB1-0xB9
      printer.settings[command] = arg(0);
      Log("printer setting " + std::to_string(command) + " = " + std::to_string(arg(0)));
      return kOk;
  }
}

uint8_t Terminal::HandleModules(uint8_t command, const Bytes& d, Bytes* r) {
  State& s = state_;
  switch (command) {
    case 0x53:
      Log("id find");
      return s.idCardPresent ? kOk : kNoCard;
    case 0x01:
      Log("id read");
      // With a card present, a non-empty idBody is sent as it stands; otherwise the body is built
      // from idCard.
      if (!s.idCardPresent) return kNoCard;
      *r = s.idBody.empty() ? idmodule::AnswerBody(s.idCard) : s.idBody;
      return kOk;
    case 0x17:
      // Exactly 3 + 32 x count bytes is the glyph display; no pad sequence has that form.
      if (d.size() > 3 && d[2] > 0 && d.size() == 3 + 32u * d[2]) return HandleOutput(command, d, r);
      // A count of 2 makes the glyph form 67 bytes long; whatever does not fit that form, empty
      // data included, goes to the pad.
      return HandlePad(d, r);
    case 0x12: case 0x13: case 0x14: case 0x15:
    case 0xB1: case 0xB2: case 0xB3: case 0xB4: case 0xB5: case 0xB6: case 0xB7: case 0xB8: case 0xB9: case 0xBA:
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC4: case 0xC5: case 0xC6: case 0xCA:
      return HandleOutput(command, d, r);
    case 0x70:
      Log("keyboard init " + std::to_string(d.empty() ? 0 : d[0]));
      return kOk;
    // The reply is a length byte and then the text, so 123 gives 03 31 32 33.
    case 0x71:
    case 0x72:
    case 0x74:
      *r = Text(std::string(1, static_cast<char>(s.keyboardText.size())) + s.keyboardText);
      return kOk;
    default:
      return kUnknown;
  }
}

}  // namespace wel32sim

// The text twins: each decodes its hexadecimal arguments, calls the binary
// export, and writes the binary outputs back as text (text_twin.h).
#include "command.h"
#include "exports.h"
#include "text_twin.h"

using namespace wel32;

// Exactly 12 digits make the six key bytes. The text must be zero terminated, because HexIn
// measures it first; digits past the twelfth are ignored, and a shorter text is not refused here
// but goes on as six zero bytes.
WEL32_API int dc_load_key_hex(int handle, unsigned char mode, unsigned char sector, char* key) {
  HexIn k(key, 6);
  return dc_load_key(handle, mode, sector, k.get());
}

// The key follows the same 12-digit rule as in dc_load_key_hex. Mode and block pass through
// unchanged, so their ranges are left to the binary export.
WEL32_API int dc_authentication_pass_hex(int handle, unsigned char mode, unsigned char block, char* key) {
  HexIn k(key, 6);
  return dc_authentication_pass(handle, mode, block, k.get());
}

// The caller needs room for 33 characters: 32 digits for the 16 bytes, then the terminating zero.
// On a nonzero result the text is left untouched.
WEL32_API int dc_read_hex(int handle, unsigned char block, char* text) {
  HexOut out(16);
  int r = dc_read(handle, block, out.get());
  if (r == 0) out.Emit(text, 16);
  return r;
}

// Here the text is input: 32 digits for one 16-byte block. It is only read, although the parameter
// is not const.
WEL32_API int dc_write_hex(int handle, unsigned char block, char* text) {
  HexIn data(text, 16);
  return dc_write(handle, block, data.get());
}

// The length reported is in bytes, not digits: a 10-byte answer sets 10 and writes 20 digits and a
// zero. It is set on failure too, while the text is written only on success. A null text or length
// is skipped.
WEL32_API int dc_card_prohex(int handle, unsigned char* length, char* text) {
  HexOut out(256);
  unsigned char n = 0;
  int r = dc_card_pro(handle, &n, out.get());
  if (r == 0) out.Emit(text, n);
  if (length) *length = n;
  return r;
}

WEL32_API int dc_pro_resethex(int handle, unsigned char* length, char* text) {
  // An unsigned char length reaches at most 255, so 256 bytes hold whatever length can be
  // reported, and the text needs at most 511 characters.
  HexOut out(256);
  unsigned char n = 0;
  int r = dc_pro_reset(handle, &n, out.get());
  if (r == 0) out.Emit(text, n);
  if (length) *length = n;
  return r;
}

// The length counts APDU bytes, so the text must carry twice as many digits: a length of 5 reads
// 10 characters. The reply length comes back in bytes as well.
WEL32_API int dc_pro_commandlink_hex(int handle, unsigned char length, char* apdu, unsigned char* replyLength,
                                     char* reply, unsigned char timeout, unsigned char frameSize) {
  HexIn in(apdu, length);
  HexOut out(kMaxReplyData);
  unsigned char n = 0;
  int r = dc_pro_commandlink(handle, length, in.get(), &n, out.get(), timeout, frameSize);
  if (r == 0) out.Emit(reply, n);
  if (replyLength) *replyLength = n;
  return r;
}

WEL32_API int dc_pro_commandlinkEXT_hex(int handle, unsigned int length, char* apdu, unsigned int* replyLength,
                                        char* reply, unsigned char timeout, unsigned char frameSize) {
  // The length is a full unsigned int here, so it is bounded before HexIn allocates that many
  // bytes. This early return leaves both the reply and its length untouched.
  if (length > kMaxCommandData) return -1;
  HexIn in(apdu, length);
  HexOut out(kMaxReplyData);
  unsigned int n = 0;
  int r = dc_pro_commandlinkEXT(handle, length, in.get(), &n, out.get(), timeout, frameSize);
  if (r == 0) out.Emit(reply, n);
  if (replyLength) *replyLength = n;
  return r;
}

// The t1 pointer goes straight to the binary export, since it is no text; only the answer is
// turned into digits.
WEL32_API int dc_cpureset_hex(int handle, unsigned char p1, unsigned char p2, unsigned char p3,
                              unsigned char* length, char* answer, unsigned char* t1) {
  HexOut out(256);
  unsigned char n = 0;
  int r = dc_cpureset(handle, p1, p2, p3, &n, out.get(), t1);
  if (r == 0) out.Emit(answer, n);
  if (length) *length = n;
  return r;
}

WEL32_API int dc_cpuapdusource_hex(int handle, unsigned char slot, unsigned char length, char* apdu,
                                   unsigned char* replyLength, char* reply, unsigned char ignored) {
  HexIn in(apdu, length);
  HexOut out(kMaxReplyData);
  // A local count is handed down instead of the caller's pointer, so replyLength may be null and
  // Emit still knows how many bytes to write.
  unsigned char n = 0;
  int r = dc_cpuapdusource(handle, slot, length, in.get(), &n, out.get(), ignored);
  if (r == 0) out.Emit(reply, n);
  if (replyLength) *replyLength = n;
  return r;
}

// This runs through the dc_cpuapdusource twin, so both names share one path and the same rules for
// text and lengths.
WEL32_API int dc_cpuapdu_hex(int handle, unsigned char slot, unsigned char length, char* apdu,
                             unsigned char* replyLength, char* reply, unsigned char ignored) {
  return dc_cpuapdusource_hex(handle, slot, length, apdu, replyLength, reply, ignored);
}

// ---- Memory cards ----

WEL32_API int dc_readprotection_hex(int handle, unsigned char address, unsigned char length, char* text) {
  // The requested length is an unsigned char, so 256 bytes cover its largest value. On success the
  // text gets that many bytes as digits, not a count reported by the card.
  HexOut out(256);
  int r = dc_readprotection(handle, address, length, out.get());
  if (r == 0) out.Emit(text, length);
  return r;
}

WEL32_API int dc_writeprotection_hex(int handle, unsigned char address, unsigned char length, char* text) {
  HexIn in(text, length);
  return dc_writeprotection(handle, address, length, in.get());
}

// The code is three bytes, so six digits are read; the 4428 twins below take two bytes, or four
// digits.
WEL32_API int dc_checkpass_4442hex(int handle, char* code) {
  HexIn in(code, 3);
  return dc_checkpass_sle4442(handle, in.get());
}

WEL32_API int dc_changepass_4442hex(int handle, char* code) {
  HexIn in(code, 3);
  return dc_changepass_sle4442(handle, in.get());
}

// The same parameter is an output here and needs room for seven characters: six digits and the
// zero.
WEL32_API int dc_readpass_4442hex(int handle, char* code) {
  HexOut out(3);
  int r = dc_readpass_sle4442(handle, out.get());
  if (r == 0) out.Emit(code, 3);
  return r;
}

WEL32_API int dc_writewithprotection_hex(int handle, short address, short length, char* text) {
  // A negative length would turn into a huge size_t, so the buffer gets zero bytes instead. The
  // binary export still receives the original length and decides what to return for it.
  HexIn in(text, length > 0 ? static_cast<size_t>(length) : 0);
  return dc_writewithprotection(handle, address, length, in.get());
}

WEL32_API int dc_readwithprotection_hex(int handle, short address, short length, char* text) {
  size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  // Two output bytes are reserved for each address, so the text is four digits per address: a
  // length of 4 gives 8 bytes, 16 digits and a zero, 17 characters in all.
  HexOut out(2 * n);
  int r = dc_readwithprotection(handle, address, length, out.get());
  if (r == 0) out.Emit(text, 2 * n);
  return r;
}

WEL32_API int dc_checkpass_4428hex(int handle, char* code) {
  HexIn in(code, 2);
  return dc_checkpass_sle4428(handle, in.get());
}

WEL32_API int dc_changepass_4428hex(int handle, char* code) {
  HexIn in(code, 2);
  return dc_changepass_sle4428(handle, in.get());
}

WEL32_API int dc_write24_hex(int handle, short address, short length, char* text) {
  HexIn in(text, length > 0 ? static_cast<size_t>(length) : 0);
  return dc_write24(handle, address, length, in.get());
}

// The length counts bytes to write, so a length of 8 takes 16 digits from the text.
WEL32_API int dc_write64_hex(int handle, short address, short length, char* text) {
  HexIn in(text, length > 0 ? static_cast<size_t>(length) : 0);
  return dc_write64(handle, address, length, in.get());
}

// ---- Terminal services ----

WEL32_API int dc_srd_eepromhex(int handle, int offset, int length, char* text) {
  size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  // The buffer is sized by the request, so the caller's text needs twice the length plus one
  // character.
  HexOut out(n);
  int r = dc_srd_eeprom(handle, offset, length, out.get());
  if (r == 0) out.Emit(text, n);
  return r;
}

WEL32_API int dc_swr_eepromhex(int handle, int offset, int length, char* text) {
  HexIn in(text, length > 0 ? static_cast<size_t>(length) : 0);
  return dc_swr_eeprom(handle, offset, length, in.get());
}

WEL32_API int dc_read_flash_hex(int handle, int address, int length, char* text) {
  size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  HexOut out(n);
  int r = dc_read_flash(handle, address, length, out.get());
  // This runs whatever the result is, unlike the other reading twins. After a failed call the
  // digits show what the buffer holds, which is zeros wherever nothing was stored. Exactly 2n
  // characters are written, so the caller must go by the length and not look for a terminator.
  out.Emit(text, n, false);  // no terminator
  return r;
}

// The digits are read with strlen first, so this text does need its terminating zero, although the
// one dc_read_flash_hex writes has none.
WEL32_API int dc_write_flash_hex(int handle, int address, int length, char* text) {
  HexIn in(text, length > 0 ? static_cast<size_t>(length) : 0);
  return dc_write_flash(handle, address, length, in.get());
}

WEL32_API int DC_IFD_read_flash_hex(int handle, int address, int length, char* text) {
  return dc_read_flash_hex(handle, address, length, text);
}

WEL32_API int DC_IFD_write_flash_hex(int handle, int address, int length, char* text) {
  return dc_write_flash_hex(handle, address, length, text);
}

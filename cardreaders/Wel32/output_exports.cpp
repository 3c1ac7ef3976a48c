// The terminal's LCD (characters and 16 x 16 glyphs), the PIN pad's LCD
// through the pad pass-through, and the receipt printer.
#include "command_table.h"
#include "exports.h"
#include "lcd_glyphs.h"
#include "ports.h"

#include <cstring>
#include <string>
#include <vector>

using namespace wel32;

namespace {

// Each row pairs a command byte with the rule Run applies to its result.
constexpr Row kLcdInit{0x12, Rule::kMinusOne}, kBacklight{0x13, Rule::kMinusOne}, kLcdClear{0x14, Rule::kMinusOne},
    kLcdChar{0x15, Rule::kMinusOne}, kGlyphs{0x17, Rule::kMinusOne};
// kPrintData and kHead carry the same byte 0xC0; they differ in the rule and in the data their
// callers build.
constexpr Row kSetRow{0xB1, Rule::kAsIs}, kSetLeft{0xB2, Rule::kAsIs}, kSetRight{0xB3, Rule::kAsIs},
    kSetOffset{0xB4, Rule::kAsIs}, kSetPrintMode{0xB5, Rule::kAsIs}, kSetLocationMode{0xB6, Rule::kAsIs},
    kSetGray{0xB7, Rule::kAsIs}, kSetSpeed{0xB8, Rule::kAsIs}, kSetFont{0xB9, Rule::kAsIs},
    kDoPrint{0xBA, Rule::kAsIs}, kPrintData{0xC0, Rule::kAsIs}, kHead{0xC0, Rule::kMinusOne},
    kEnd{0xC1, Rule::kMinusOne}, kLine{0xC2, Rule::kMinusOne}, kPrintInfo{0xC3, Rule::kMinusOne},
    kPaper{0xCA, Rule::kMinusOne};
constexpr int kMaxMargin = 46;
// With the CR LF that DC_Print_Info appends, 1022 bytes of text make 1024.
constexpr size_t kMaxPrintData = 5992, kMaxPrintInfo = 1022;
constexpr uint8_t kPassThrough = 0x17, kPresenceWait = 1, kDisplayWait = 30;
// kPadSilent covers both a terminal that does not answer the version query and a failed
// pass-through send. kNoPadAtOpen is returned when g_keypadPresent is not set.
constexpr int kFontMissing = -35, kTooLong = -83, kPadSilent = -11, kNoPadAtOpen = -84;

// Steps 2 and 3 of the pad LCD: the handle, the terminal, the pad.
int PadReady(int handle) {
  int check = CheckHandle(handle);
  if (check != 0) return check;
  char version[128] = {0};
  // The version query serves only as a sign of life; its text is dropped.
  if (dc_getver(handle, version) != 0) return kPadSilent;
  if (!g_keypadPresent) return kNoPadAtOpen;
  // The call passes no buffers, because only its result matters: any failure becomes -1.
  return SD_GetPanTrack(handle, 53, nullptr, 0, nullptr, kPresenceWait) != 0 ? -1 : 0;
}

// Puts the wait byte in front of the pad's own bytes. Only the success of the exchange is looked
// at, not the content of the reply.
int PadSend(int handle, const Data& bytes) {
  Data data{kDisplayWait};
  data.Bytes(bytes.data(), bytes.size());
  return Send(handle, kPassThrough, data).ok() ? 0 : kPadSilent;
}

Data HeadLayout(unsigned char p1, unsigned char p2, unsigned char p3, unsigned char p4, unsigned char length,
                const char* text) {
  Data d;
  // The leading count covers the six bytes before the text plus the text itself: length 32 gives
  // 38. p4 follows the zero byte, not p3. `text` must hold at least `length` bytes, as no
  // terminator is looked for.
  d.Be32(length + 6u).Byte(p1).Byte(p2).Byte(p3).Byte(0).Byte(p4).Byte(length);
  return d.Bytes(reinterpret_cast<const uint8_t*>(text), text ? length : 0);
}

}  // namespace

// ---- Terminal LCD ----

WEL32_API int dc_lcdinit(int handle) { return Run(kLcdInit, handle); }
WEL32_API int dc_ctlbacklight(int handle, unsigned char state) { return Run(kBacklight, handle, {state}); }
WEL32_API int dc_lcdclrscrn(int handle, unsigned char line) { return Run(kLcdClear, handle, {line}); }
WEL32_API int dc_dispsingle(int handle, unsigned char line, unsigned char column, unsigned char character) {
  return Run(kLcdChar, handle, {line, column, character, 0});
}

// One exchange per character. A failure stops the loop with the earlier characters already shown;
// a null or empty text returns 0 without reaching the terminal.
WEL32_API int dc_dispsingleinfo(int handle, unsigned char line, unsigned char column, const char* text) {
  for (size_t i = 0; text && text[i]; ++i)
    if (dc_dispsingle(handle, line, static_cast<unsigned char>(column + i), static_cast<unsigned char>(text[i])) != 0)
      return -1;
  return 0;
}

WEL32_API int dc_dispinfo(int handle, unsigned char line, unsigned char column, unsigned char count,
                          const char* text) {
  std::vector<uint8_t> font;
  // The font is read anew on each call, and nothing is sent when it is missing.
  if (!LoadFont(&font)) return kFontMissing;
  std::vector<uint8_t> glyphs = LcdGlyphs(font, text, count);
  uint8_t shown = static_cast<uint8_t>(glyphs.size() / kGlyphBytes);  // cut to the text's characters
  // Each character adds 32 bytes after the three header bytes, so four characters send 3 + 128
  // bytes.
  return Run(kGlyphs, handle, Data{line, column, shown}.Bytes(glyphs.data(), glyphs.size()));
}

WEL32_API int DC_IFD_DispInfo(int handle, unsigned char line, unsigned char column, const char* text) {
  size_t n = CountCharacters(text);
  // Capped because the count is one byte: 256 characters would otherwise become 0.
  return dc_dispinfo(handle, line, column, static_cast<unsigned char>(n > 255 ? 255 : n), text);
}

// ---- PIN pad LCD ----

WEL32_API int DC_LCD_DisPlayStr(int handle, int line, int column, int, const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  // Column and text share 15 places: column 5 takes 10 bytes, and 11 give -83. This is tested
  // before the terminal is contacted. The unnamed parameter has no effect.
  if (column < 0 || static_cast<size_t>(column) + length > 15) return kTooLong;
  int ready = PadReady(handle);
  if (ready != 0) return ready;
  std::string digits = std::to_string(line < 0 ? -line : line);
  Data d{0x1B, 0x44, static_cast<uint8_t>(digits[0])};
  for (int i = 0; i < column; ++i) d.Byte(' ');
  d.Bytes(reinterpret_cast<const uint8_t*>(text), length).Byte(0x0D).Byte(0x0A);
  return PadSend(handle, d);
}

// Goes through the same readiness steps as DC_LCD_DisPlayStr, so it returns the same codes for a
// missing or silent pad.
WEL32_API int DC_LCD_Clear(int handle) {
  int ready = PadReady(handle);
  if (ready != 0) return ready;
  return PadSend(handle, {0x1B, 0x43, 0x0D, 0x0A});
}

// ---- Receipt printer ----

WEL32_API int dc_set_row(int handle, unsigned char v) { return Run(kSetRow, handle, {v}); }
// A margin of 46 is sent; 47 returns -1 without reaching the terminal. The right margin has the
// same limit, while the other settings are passed on as given.
WEL32_API int dc_set_left(int handle, unsigned char v) { return v > kMaxMargin ? -1 : Run(kSetLeft, handle, {v}); }
WEL32_API int dc_set_right(int handle, unsigned char v) { return v > kMaxMargin ? -1 : Run(kSetRight, handle, {v}); }
WEL32_API int dc_set_offset(int handle, unsigned char v) { return Run(kSetOffset, handle, {v}); }
WEL32_API int dc_set_printmode(int handle, unsigned char v) { return Run(kSetPrintMode, handle, {v}); }
WEL32_API int dc_set_locationmode(int handle, unsigned char v) { return Run(kSetLocationMode, handle, {v}); }
WEL32_API int dc_set_gray(int handle, unsigned char v) { return Run(kSetGray, handle, {v}); }
WEL32_API int dc_set_speed(int handle, unsigned char v) { return Run(kSetSpeed, handle, {v}); }
WEL32_API int dc_set_font(int handle, unsigned char v) { return Run(kSetFont, handle, {v}); }

WEL32_API int dc_printdata(int handle, const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n > kMaxPrintData) return -1;
  // The text follows its four-byte length, without a terminator. This only hands the data over;
  // dc_do_print is the separate command after it.
  return Run(kPrintData, handle, Data{}.Be32(static_cast<uint32_t>(n)).Bytes(reinterpret_cast<const uint8_t*>(text), n));
}

WEL32_API int dc_do_print(int handle) { return Run(kDoPrint, handle); }

// The print command goes out only when the data were accepted; otherwise the result of
// dc_printdata is returned.
WEL32_API int dc_print(int handle, const char* text) {
  int result = dc_printdata(handle, text);
  return result != 0 ? result : dc_do_print(handle);
}

WEL32_API int DC_Print_Info(int handle, const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  if (length > kMaxPrintInfo) return -1;
  std::string all(text ? text : "", length);
  all += "\r\n";
  uint8_t crs = 0;
  // Counts the carriage returns, including the appended one, so the count for a short text is at
  // least 1.
  for (char c : all) crs = static_cast<uint8_t>(crs + (c == '\r'));
  Data d;
  // The length covers the three bytes after it plus the text. "A\r\nB" grows to 6 bytes with the
  // final CR LF, so the length is 9 and the carriage return count 2.
  d.Be32(static_cast<uint32_t>(all.size() + 3)).Byte(crs).Byte(0x0D).Byte(0x0A);
  d.Bytes(reinterpret_cast<const uint8_t*>(all.data()), all.size());
  return Run(kPrintInfo, handle, d);
}

WEL32_API int DC_set_head(int handle, unsigned char p1, unsigned char p2, unsigned char p3, unsigned char p4,
                          unsigned char length, const char* text) {
  return Run(kHead, handle, HeadLayout(p1, p2, p3, p4, length, text));
}

WEL32_API int DC_set_end(int handle, unsigned char p1, unsigned char p2, unsigned char p3, unsigned char p4,
                         unsigned char length, const char* text) {
  return Run(kEnd, handle, HeadLayout(p1, p2, p3, p4, length, text));
}

WEL32_API int DC_set_line(int handle, unsigned char p1, unsigned char p2, unsigned char p3, unsigned char p4,
                          unsigned char p5) {
  // The 6 counts the five parameters and the closing zero byte.
  return Run(kLine, handle, Data{}.Be32(6).Byte(p1).Byte(p2).Byte(p3).Byte(p4).Byte(p5).Byte(0));
}

WEL32_API int DC_Read_set(int handle, unsigned char which, unsigned char* data) {
  // The argument is itself the command byte. Values outside C4 to C6 return 0 with nothing sent
  // and `data` unchanged.
  if (which < 0xC4 || which > 0xC6) return 0;
  return RunInto(Row{which, Rule::kMinusOne}, handle, {}, data);
}

WEL32_API int DC_HavePaper(int handle, unsigned char* state) {
  Reply r;
  int result = Run(kPaper, handle, {}, &r);
  // `state` is written only on success with a non-empty reply, so a caller should set it
  // beforehand.
  if (result == 0 && state && !r.bytes.empty()) *state = r.bytes[0];
  return result;
}

WEL32_API int DC_Init_Print(int handle) {
  const char stars[] = "********************************";
  int result = DC_set_head(handle, 0, 0, 0, 0, 32, stars);
  if (result == 0) result = DC_set_end(handle, 0, 0, 0, 0, 32, stars);
  for (unsigned char i = 1; result == 0 && i <= 19; ++i) result = DC_set_line(handle, 0, 0, 0, i, 0);
  return result;
}

// The DC_IFD_ forwarders.
WEL32_API int DC_IFD_set_row(int handle, unsigned char v) { return dc_set_row(handle, v); }
// The margin limit of 46 applies here too, as the forwarded call checks it.
WEL32_API int DC_IFD_set_left(int handle, unsigned char v) { return dc_set_left(handle, v); }
WEL32_API int DC_IFD_set_right(int handle, unsigned char v) { return dc_set_right(handle, v); }
WEL32_API int DC_IFD_set_offset(int handle, unsigned char v) { return dc_set_offset(handle, v); }
WEL32_API int DC_IFD_set_printmode(int handle, unsigned char v) { return dc_set_printmode(handle, v); }
WEL32_API int DC_IFD_set_locationmode(int handle, unsigned char v) { return dc_set_locationmode(handle, v); }
WEL32_API int DC_IFD_set_gray(int handle, unsigned char v) { return dc_set_gray(handle, v); }
WEL32_API int DC_IFD_set_speed(int handle, unsigned char v) { return dc_set_speed(handle, v); }
WEL32_API int DC_IFD_set_font(int handle, unsigned char v) { return dc_set_font(handle, v); }
WEL32_API int DC_IFD_printdata(int handle, const char* text) { return dc_printdata(handle, text); }
WEL32_API int DC_IFD_do_print(int handle) { return dc_do_print(handle); }
WEL32_API int DC_IFD_print(int handle, const char* text) { return dc_print(handle, text); }

/*
 * Converts text between UTF-16 and GBK, UTF-8, wchar_t or a numbered font character set. The
 * public functions first settle the length and return an empty result for empty input; all but the
 * wchar_t pair then open an iconv descriptor for that one call. The GBK pair replaces what it
 * cannot convert and carries on, while the UTF-8 and character set functions give either the whole
 * text or nothing.
 */
#include "base/ca_charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include <w32/unicode.h>

namespace {

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// The byte order is named to match char16_t in memory, so units can be copied as they are and
// iconv adds no byte order mark.
constexpr const char* kUtf16 = "UTF-16LE";
#else
constexpr const char* kUtf16 = "UTF-16BE";
#endif
constexpr const char* kAnsi = "GBK";

// A character set number is an index into the table below, so reordering or inserting rows changes
// what callers' numbers mean.
struct CharsetInfo {
  const char* name;
  int bytesPerUnit;
};

// Font character sets and the output room reserved per input unit.
constexpr CharsetInfo kCharsets[] = {
    {"MS-ANSI", 1}, {"ARABIC", 1}, {"GREEK", 1},   {"HEBREW", 1},    {"CP1251", 1},
    {"CP874", 1},   {"CP1254", 1}, {"GB2312", 4},  {"GBK", 4},       {"BIG5", 4},
    {"SHIFT-JIS", 4}, {"CP949", 4}, {"CP1361", 4},
};

// Owns one iconv descriptor. Copying is disabled because two owners would close it twice. Callers
// test ok() before converting.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(m_cd);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

  // Converts everything in one call into `room` bytes; false on any error.
  bool Strict(const char* in, size_t inBytes, size_t room, std::string* out) {
    out->assign(room, '\0');
    char* src = const_cast<char*>(in);
    char* dst = out->data();
    size_t left = inBytes;
    size_t space = room;
    // Running out of room fails here as well, so callers must pass a room that covers the worst
    // case.
    if (iconv(m_cd, &src, &left, &dst, &space) == static_cast<size_t>(-1)) return false;
    // The call without input writes any closing shift sequence a stateful encoding needs; its
    // bytes count towards the room.
    if (iconv(m_cd, nullptr, nullptr, &dst, &space) == static_cast<size_t>(-1)) return false;
    out->resize(room - space);
    return true;
  }

  // Converts with replacement: an input unit that fails is skipped and the
  // replacement bytes are written instead.
  void Lenient(const char* in, size_t inBytes, size_t unit, std::string_view replacement,
               std::string* out) {
    out->clear();
    char* src = const_cast<char*>(in);
    size_t left = inBytes;
    // The buffer is reused on each pass. Its size only decides how often the loop runs, because a
    // full buffer is emptied into the output and conversion resumes.
    std::string buf(inBytes * 4 + 16, '\0');
    while (left > 0) {
      char* dst = buf.data();
      size_t space = buf.size();
      size_t rc = iconv(m_cd, &src, &left, &dst, &space);
      // Whatever was converted before a stop is kept first, so a replacement lands at the place of
      // the failed unit.
      out->append(buf.data(), buf.size() - space);
      if (rc != static_cast<size_t>(-1)) break;
      // iconv has already moved src and left past the converted part, so the next pass goes on
      // from there with an empty buffer.
      if (errno == E2BIG) continue;
      if (errno != EILSEQ && errno != EINVAL) break;
      out->append(replacement);
      size_t skip = unit;
      if (unit == 2 && left >= 4) {
        // A valid surrogate pair that the target cannot hold is one character.
        char16_t hi, lo;
        // The units are copied out because src is a byte pointer and need not be aligned for
        // char16_t.
        std::memcpy(&hi, src, 2);
        std::memcpy(&lo, src + 2, 2);
        if (hi >= 0xD800 && hi < 0xDC00 && lo >= 0xDC00 && lo < 0xE000) skip = 4;
      }
      if (skip > left) skip = left;
      src += skip;
      left -= skip;
      // Returns the descriptor to its initial state, so the failed sequence does not affect what
      // follows.
      iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    }
  }

 private:
  iconv_t m_cd;
};

// A negative length means zero-terminated text. A null pointer counts as 0 whatever length came
// with it, so callers need only test for n < 1.
template <class CharT>
int MeasureLength(const CharT* text, int length) {
  if (!text) return 0;
  if (length >= 0) return length;
  int n = 0;
  while (text[n]) ++n;
  return n;
}

// ReleaseBuffer must follow the copy to set the length. An odd last byte is dropped by the
// division.
CCA_WString WideFromBytes(const std::string& bytes) {
  int units = static_cast<int>(bytes.size() / 2);
  CCA_WString out;
  if (units < 1) return out;
  char16_t* buf = out.GetBuffer(units);
  if (!buf) return out;
  std::memcpy(buf, bytes.data(), static_cast<size_t>(units) * 2);
  out.ReleaseBuffer(units);
  return out;
}

CCA_String NarrowFromBytes(const std::string& bytes) {
  return CCA_String(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

CCA_WString CA_AnsiToWide(const char* text, int length) {
  int n = MeasureLength(text, length);
  if (n < 1) return CCA_WString();
  Iconv cv(kUtf16, kAnsi);
  if (!cv.ok()) return CCA_WString();
  std::string out;
  static const char16_t kReplacement = 0xFFFD;
  // The unit is one byte, so a bad byte costs one U+FFFD and decoding resumes at the next byte.
  // The replacement is in host byte order, which is the order kUtf16 names.
  cv.Lenient(text, static_cast<size_t>(n), 1,
             std::string_view(reinterpret_cast<const char*>(&kReplacement), 2), &out);
  return WideFromBytes(out);
}

CCA_String CA_WideToAnsi(const char16_t* text, int length) {
  int n = MeasureLength(text, length);
  if (n < 1) return CCA_String();
  Iconv cv(kAnsi, kUtf16);
  if (!cv.ok()) return CCA_String();
  std::string out;
  // Lengths are doubled because iconv counts bytes. A surrogate pair GBK cannot hold becomes one
  // question mark, not two.
  cv.Lenient(reinterpret_cast<const char*>(text), static_cast<size_t>(n) * 2, 2, "?", &out);
  return NarrowFromBytes(out);
}

CCA_WString CA_UTF8ToWide(const char* text, int length) {
  int n = MeasureLength(text, length);
  if (n < 1) return CCA_WString();
  Iconv cv(kUtf16, "UTF-8");
  std::string out;
  // Two output bytes per input byte are enough: an ASCII byte becomes one unit of 2 bytes, and a
  // four-byte sequence becomes a surrogate pair of 4.
  if (!cv.ok() || !cv.Strict(text, static_cast<size_t>(n), static_cast<size_t>(n) * 2, &out))
    return CCA_WString();
  return WideFromBytes(out);
}

CCA_String CA_WideToUTF8(const char16_t* text, int length) {
  int n = MeasureLength(text, length);
  if (n < 1) return CCA_String();
  Iconv cv("UTF-8", kUtf16);
  std::string out;
  if (!cv.ok() || !cv.Strict(reinterpret_cast<const char*>(text), static_cast<size_t>(n) * 2,
                             static_cast<size_t>(n) * 6, &out))
    return CCA_String();
  return NarrowFromBytes(out);
}

const char* CA_CharsetIconvName(int charset) {
  if (charset < 0 || charset >= static_cast<int>(sizeof(kCharsets) / sizeof(kCharsets[0])))
    return nullptr;
  return kCharsets[charset].name;
}

CCA_String CA_WideToCharset(int charset, const char16_t* text, int length) {
  const char* name = CA_CharsetIconvName(charset);
  int n = MeasureLength(text, length);
  // The name test also protects the kCharsets index below, since a number out of range has
  // returned by then.
  if (!name || n < 1) return CCA_String();
  Iconv cv(name, kUtf16);
  std::string out;
  if (!cv.ok() || !cv.Strict(reinterpret_cast<const char*>(text), static_cast<size_t>(n) * 2,
                             static_cast<size_t>(n) * kCharsets[charset].bytesPerUnit, &out))
    return CCA_String();
  return NarrowFromBytes(out);
}

uint32_t CA_UnicodeToCharCode(int charset, char16_t ch) {
  if (ch == 0) return 0;
  CCA_String bytes = CA_WideToCharset(charset, &ch, 1);
  uint32_t code = 0;
  const int n = bytes.GetLength() < 4 ? bytes.GetLength() : 4;
  // Going from the last byte to the first puts the first byte in the low bits: "中" in GBK is D6 D0
  // and gives 0xD0D6. A character the set lacks gives no bytes and so 0.
  for (int i = n - 1; i >= 0; --i)
    code = (code << 8) | static_cast<unsigned char>(bytes.GetCStr()[i]);
  return code;
}

CCA_WString CA_WCharToWide(const wchar_t* text, int length) {
  int n = MeasureLength(text, length);
  if (n < 1) return CCA_WString();
  std::u16string u16 = w32::WideToUtf16(std::wstring_view(text, static_cast<size_t>(n)));
  // The length is taken from the converted text, not from n, because a character above U+FFFF in a
  // 32-bit wchar_t needs two UTF-16 units.
  return CCA_WString(u16.data(), static_cast<int>(u16.size()));
}

std::wstring CA_WideToWChar(const char16_t* text, int length) {
  int n = MeasureLength(text, length);
  if (n < 1) return std::wstring();
  return w32::Utf16ToWide(std::u16string_view(text, static_cast<size_t>(n)));
}

/*
 * Walks a printf format from left to right, parses each conversion into a record and fetches its
 * argument by the parsed size. Numbers and pointers go to snprintf through a rebuilt format
 * holding that one conversion, while text is converted, cut and padded here. The type given to
 * va_arg must match what the caller passed, because a wrong width would misread the arguments
 * after it.
 */
#include "base/ca_printf.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/ca_charset.h"
#include "base/ca_number_text.h"
#include "base/cca_wstring.h"

namespace {

// Length prefixes after parsing. Several spellings share a value, such as I64, ll and q; a size
// without its own case in a conversion takes the default branch, so I32 reads an int.
enum class Size { kNone, kChar, kShort, kLong, kLongLong, kIntMax, kSizeT, kPtrDiff, kLongDouble,
                  kInt32, kPtr, kWide };

// One parsed conversion. Stars are already replaced by their values, so the rebuilt format takes
// exactly one argument.
struct Conversion {
  std::string flags;
  int width = -1;       // -1: none
  int precision = -1;   // -1: none
  Size size = Size::kNone;
  char conv = 0;
};

// Runs snprintf twice: once to measure, once into the exact room.
template <class T>
void AppendOne(std::string* out, const std::string& fmt, T value) {
  int n = std::snprintf(nullptr, 0, fmt.c_str(), value);
  if (n <= 0) return;
  size_t at = out->size();
  // snprintf also writes a terminator, which needs one more character for a moment. For "%05d" and
  // 42, n is 5: the string grows by 6 and is then cut back to 5.
  out->resize(at + static_cast<size_t>(n) + 1);
  std::snprintf(&(*out)[at], static_cast<size_t>(n) + 1, fmt.c_str(), value);
  out->resize(at + static_cast<size_t>(n));
}

// Rebuilds the conversion with a length prefix the C library knows: "%-8I64d" comes back as
// "%-8lld".
std::string CFormat(const Conversion& s, const char* lengthMod) {
  std::string f = "%" + s.flags;
  char num[16];
  if (s.width >= 0) {
    std::snprintf(num, sizeof num, "%d", s.width);
    f += num;
  }
  if (s.precision >= 0) {
    std::snprintf(num, sizeof num, ".%d", s.precision);
    f += num;
  }
  f += lengthMod;
  f += s.conv;
  return f;
}

// Cuts GBK text to at most max bytes without splitting a double-byte pair.
size_t CutAnsi(const std::string& text, size_t max) {
  size_t i = 0;
  while (i < text.size()) {
    // A byte from 0x81 up starts a pair unless it is the last byte. D6 D0 D6 D0 cut to 3 bytes
    // gives 2, since the second pair would end at 4.
    size_t step = (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) ? 2 : 1;
    if (i + step > max) break;
    i += step;
  }
  return i;
}

// Width and precision count bytes of the converted text, not characters: one double-byte character
// in width 4 gets two spaces. Padding is done with spaces even when the 0 flag is set.
void AppendText(std::string* out, const Conversion& s, const std::string& text) {
  size_t len = text.size();
  if (s.precision >= 0 && static_cast<size_t>(s.precision) < len) len = CutAnsi(text, s.precision);
  size_t pad = (s.width > 0 && static_cast<size_t>(s.width) > len) ? s.width - len : 0;
  bool left = s.flags.find('-') != std::string::npos;
  if (!left) out->append(pad, ' ');
  out->append(text, 0, len);
  if (left) out->append(pad, ' ');
}

std::string WideToAnsiText(const char16_t* text) {
  if (!text) return "(null)";
  CCA_String a = CA_WideToAnsi(text);
  return std::string(a.GetCStr(), a.GetLength());
}

// h makes text narrow, l or w wide; bare S and C are wide.
bool IsWide(const Conversion& s) {
  if (s.size == Size::kShort) return false;
  if (s.size == Size::kLong || s.size == Size::kWide) return true;
  return s.conv == 'S' || s.conv == 'C';
}

}  // namespace

void CA_FormatAppend(std::string* out, const char* format, va_list args) {
  if (!format) return;
  CA_CLocaleScope cLocale;
  va_list ap;
  // Arguments are read from a copy, so the caller's list is not advanced and stays the caller's to
  // end.
  va_copy(ap, args);
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      const char* next = std::strchr(p, '%');
      size_t n = next ? static_cast<size_t>(next - p) : std::strlen(p);
      out->append(p, n);
      p += n;
      continue;
    }
    // Remembered so that an unknown or unfinished conversion can be written back exactly as it
    // stood.
    const char* start = p++;
    if (*p == '%') {
      out->push_back('%');
      ++p;
      continue;
    }
    Conversion s;
    while (*p && std::strchr("-+ #0", *p)) s.flags.push_back(*p++);
    if (*p == '*') {
      s.width = va_arg(ap, int);
      // As in C, a negative star width means left alignment: -6 becomes the '-' flag with width 6.
      if (s.width < 0) {
        s.flags.push_back('-');
        s.width = -s.width;
      }
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') s.width = (s.width < 0 ? 0 : s.width * 10) + (*p++ - '0');
    }
    if (*p == '.') {
      ++p;
      // A dot without digits means precision 0, while a negative star value means no precision at
      // all.
      s.precision = 0;
      if (*p == '*') {
        s.precision = va_arg(ap, int);
        if (s.precision < 0) s.precision = -1;
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') s.precision = s.precision * 10 + (*p++ - '0');
      }
    }
    if (std::strncmp(p, "I64", 3) == 0) { s.size = Size::kLongLong; p += 3; }
    else if (std::strncmp(p, "I32", 3) == 0) { s.size = Size::kInt32; p += 3; }
    else if (*p == 'I') { s.size = Size::kPtr; ++p; }
    else if (p[0] == 'h' && p[1] == 'h') { s.size = Size::kChar; p += 2; }
    else if (p[0] == 'l' && p[1] == 'l') { s.size = Size::kLongLong; p += 2; }
    else if (*p == 'h') { s.size = Size::kShort; ++p; }
    else if (*p == 'l') { s.size = Size::kLong; ++p; }
    else if (*p == 'q') { s.size = Size::kLongLong; ++p; }
    else if (*p == 'L') { s.size = Size::kLongDouble; ++p; }
    else if (*p == 'j') { s.size = Size::kIntMax; ++p; }
    else if (*p == 'z') { s.size = Size::kSizeT; ++p; }
    else if (*p == 't') { s.size = Size::kPtrDiff; ++p; }
    else if (*p == 'w') { s.size = Size::kWide; ++p; }
    else if (*p == 'F' || *p == 'N') { ++p; }
    s.conv = *p;
    // The format ended inside a conversion: its tail is kept as text, so "100%" stays "100%".
    if (!*p) {
      out->append(start);
      break;
    }
    ++p;

    switch (s.conv) {
      case 'd':
      case 'i':
        switch (s.size) {
          case Size::kLongLong: AppendOne(out, CFormat(s, "ll"), va_arg(ap, long long)); break;
          case Size::kLong: AppendOne(out, CFormat(s, "l"), va_arg(ap, long)); break;
          case Size::kIntMax: AppendOne(out, CFormat(s, "j"), va_arg(ap, intmax_t)); break;
          case Size::kSizeT: AppendOne(out, CFormat(s, "z"), va_arg(ap, ptrdiff_t)); break;
          case Size::kPtrDiff:
          case Size::kPtr: AppendOne(out, CFormat(s, "t"), va_arg(ap, ptrdiff_t)); break;
          // Variadic calls promote short and char to int, so an int is fetched and the h or hh in
          // the rebuilt format narrows it again.
          case Size::kShort: AppendOne(out, CFormat(s, "h"), va_arg(ap, int)); break;
          case Size::kChar: AppendOne(out, CFormat(s, "hh"), va_arg(ap, int)); break;
          default: AppendOne(out, CFormat(s, ""), va_arg(ap, int)); break;
        }
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        switch (s.size) {
          case Size::kLongLong: AppendOne(out, CFormat(s, "ll"), va_arg(ap, unsigned long long)); break;
          case Size::kLong: AppendOne(out, CFormat(s, "l"), va_arg(ap, unsigned long)); break;
          case Size::kIntMax: AppendOne(out, CFormat(s, "j"), va_arg(ap, uintmax_t)); break;
          case Size::kSizeT:
          case Size::kPtrDiff:
          case Size::kPtr: AppendOne(out, CFormat(s, "z"), va_arg(ap, size_t)); break;
          case Size::kShort: AppendOne(out, CFormat(s, "h"), va_arg(ap, unsigned)); break;
          case Size::kChar: AppendOne(out, CFormat(s, "hh"), va_arg(ap, unsigned)); break;
          default: AppendOne(out, CFormat(s, ""), va_arg(ap, unsigned)); break;
        }
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        // A float argument arrives as double, so only the L prefix changes the type fetched.
        if (s.size == Size::kLongDouble)
          AppendOne(out, CFormat(s, "L"), va_arg(ap, long double));
        else
          AppendOne(out, CFormat(s, ""), va_arg(ap, double));
        break;
      case 'p':
        AppendOne(out, CFormat(s, ""), va_arg(ap, void*));
        break;
      case 'c':
      case 'C':
        if (IsWide(s)) {
          char16_t unit[2] = {static_cast<char16_t>(va_arg(ap, int)), 0};
          Conversion text = s;
          text.precision = -1;
          // A zero unit would convert to an empty string, so it is replaced by a single zero byte,
          // which std::string can hold. Precision is cleared because it has no meaning for one
          // character.
          AppendText(out, text, unit[0] ? WideToAnsiText(unit) : std::string(1, '\0'));
        } else {
          Conversion plain = s;
          plain.precision = -1;
          AppendText(out, plain, std::string(1, static_cast<char>(va_arg(ap, int))));
        }
        break;
      case 's':
      case 'S':
        if (IsWide(s)) {
          AppendText(out, s, WideToAnsiText(va_arg(ap, const char16_t*)));
        } else {
          const char* text = va_arg(ap, const char*);
          std::string t = text ? text : "(null)";
          // Narrow text is cut here by plain byte count and precision is then cleared, so
          // AppendText only pads. The "(null)" text is written whole here, whereas the wide branch
          // cuts it to the precision.
          if (s.precision >= 0 && text) t = std::string(text, strnlen(text, s.precision));
          Conversion plain = s;
          plain.precision = -1;
          AppendText(out, plain, t);
        }
        break;
      case 'n':
        // Writing through %n is refused; the argument is taken and skipped.
        (void)va_arg(ap, void*);
        break;
      default:
        // Unknown conversion: written as it stands, nothing consumed.
        out->append(start, static_cast<size_t>(p - start));
        break;
    }
  }
  va_end(ap);
}

/*
 * Converts attribute texts to values and back for the OFD readers and writers. The numeric readers
 * first cut the text with OFD_SplitTokens, then turn single tokens into numbers with
 * OFD_TextToFloat or OFD_TextToInt, and fall back to defaults for missing tokens instead of
 * reporting an error. The writers chain calls on a COFD_NumberText, which puts in the separators
 * and shortens each number. Apart from the constant table of annotation names there is no shared
 * state, so calls may come in any order.
 */
#include "ofd/ofd_codecs.h"

#include <cstdlib>
#include <cstring>

#include "base/ca_number_text.h"
#include "ofd/ofd_number_text.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

float OFD_TextToFloat(const char* text) { return static_cast<float>(CA_TextToDouble(text)); }

int OFD_TextToInt(const char* text) { return text ? std::atoi(text) : 0; }

// Appends to tokens without clearing it, so callers pass a fresh array. Null text adds nothing.
void OFD_SplitTokens(const char* text, CCA_ArrayTemplate<CCA_String>& tokens) {
  if (!text) return;
  const char* p = text;
  while (*p) {
    while (*p && IsBlank(*p)) ++p;
    const char* start = p;
    while (*p && !IsBlank(*p)) ++p;
    // Blanks at the end of the text leave p equal to start; the test keeps them from adding an
    // empty token.
    if (p > start) tokens.Add(CCA_String(start, static_cast<int>(p - start)));
  }
}

// Either pointer may be null when the caller needs only one coordinate.
void ParsePos(const char* text, float* x, float* y) {
  CCA_ArrayTemplate<CCA_String> tokens;
  OFD_SplitTokens(text, tokens);
  if (x) *x = tokens.GetSize() > 0 ? OFD_TextToFloat(tokens[0]) : 0;
  if (y) *y = tokens.GetSize() > 1 ? OFD_TextToFloat(tokens[1]) : 0;
}

CCA_String FormatNumber(float value) { return COFD_NumberText().Number(value).ToString(); }

CCA_String FormatPos(float x, float y) { return COFD_NumberText().Number(x).Number(y).ToString(); }

CCA_RectF ParseBox(const char* text) {
  CCA_ArrayTemplate<CCA_String> tokens;
  OFD_SplitTokens(text, tokens);
  CCA_RectF box;
  const int n = tokens.GetSize();
  if (n > 0) box.left = OFD_TextToFloat(tokens[0]);
  if (n > 1) box.top = OFD_TextToFloat(tokens[1]);
  // The text holds a size but the rectangle holds edges, so left and top must be read first: "10
  // 20 30 40" gives right 40 and bottom 60. FormatBox subtracts them again.
  if (n > 2) box.right = box.left + OFD_TextToFloat(tokens[2]);
  if (n > 3) box.bottom = box.top + OFD_TextToFloat(tokens[3]);
  return box;
}

CCA_String FormatBox(const CCA_RectF& box) {
  return COFD_NumberText()
      .Number(box.left)
      .Number(box.top)
      .Number(box.right - box.left)
      .Number(box.bottom - box.top)
      .ToString();
}

CCA_Matrix ParseCTM(const char* text) {
  CCA_String body(text ? text : "");
  body.TrimLeft('[');
  body.TrimRight(']');
  // The default limit lets a seventh number through, so the size test below can reject a text that
  // is too long as well as one that is too short.
  CCA_ArrayTemplate<float> v = ParseFloatArray(body, false);
  if (v.GetSize() != 6) return CCA_Matrix();
  return CCA_Matrix(v[0], v[1], v[2], v[3], v[4], v[5]);
}

CCA_String FormatCTM(const CCA_Matrix& m) {
  return COFD_NumberText().Number(m.a).Number(m.b).Number(m.c).Number(m.d).Number(m.e).Number(m.f).ToString();
}

CCA_ArrayTemplate<float> ParseFloatArray(const char* text, bool runs, int limit) {
  CCA_ArrayTemplate<CCA_String> tokens;
  OFD_SplitTokens(text, tokens);
  CCA_ArrayTemplate<float> out;
  for (int i = 0; i < tokens.GetSize() && out.GetSize() < limit; ++i) {
    // Only the token's first character marks a run. "g 3 2.5 7" gives 2.5, 2.5, 2.5, 7; a missing,
    // zero or negative count adds nothing.
    if (runs && tokens[i].GetCStr()[0] == 'g') {
      const int count = i + 1 < tokens.GetSize() ? OFD_TextToInt(tokens[i + 1]) : 0;
      const float value = i + 2 < tokens.GetSize() ? OFD_TextToFloat(tokens[i + 2]) : 0;
      // Skips count and value; the loop's own increment then passes the "g".
      i += 2;
      // A run says how many values it stands for, not how many the file
      // holds: it is expanded only as far as the reader can use.
      for (int k = 0; k < count && out.GetSize() < limit; ++k) out.Add(value);
      continue;
    }
    out.Add(OFD_TextToFloat(tokens[i]));
  }
  return out;
}

// With runs, neighbours whose four-decimal texts are equal are written once behind a count: 1, 1,
// 2 becomes "g 2 1 2". Values that differ only beyond the fourth decimal therefore join one run.
CCA_String FormatFloatArray(const CCA_ArrayTemplate<float>& values, bool runs) {
  COFD_NumberText out;
  const int n = values.GetSize();
  if (!runs) {
    for (int i = 0; i < n; ++i) out.Number(values[i]);
    return out.ToString();
  }
  // Runs are told apart by their unshortened texts, so "-0.0000" and
  // "0.0000" stay two groups although both are written "0".
  char text[kOfdFixedTextMax];
  char next[kOfdFixedTextMax];
  for (int i = 0; i < n;) {
    const int length = static_cast<int>(OFD_WriteFixed4(text, values[i]) - text);
    int j = i + 1;
    for (; j < n; ++j) {
      const int nextLength = static_cast<int>(OFD_WriteFixed4(next, values[j]) - next);
      if (nextLength != length || std::memcmp(next, text, static_cast<size_t>(length)) != 0) break;
    }
    const int count = j - i;
    // A single value is written bare, without "g 1" before it.
    if (count >= 2) out.Word("g").Int(count);
    out.Fixed(text, length);
    i = j;
  }
  return out.ToString();
}

CCA_String FormatIntArray(const CCA_ArrayTemplate<int>& values) {
  COFD_NumberText out;
  for (int i = 0; i < values.GetSize(); ++i) out.Int(values[i]);
  return out.ToString();
}

// Appends to out and leaves earlier bytes there. Text made only of blanks returns 1 but adds no
// byte.
int ParseColorValue(const char* text, CCA_ByteArray& out) {
  if (!text || !*text) return 0;
  CCA_ArrayTemplate<CCA_String> tokens;
  OFD_SplitTokens(text, tokens);
  for (int i = 0; i < tokens.GetSize(); ++i) {
    const char* t = tokens[i];
    unsigned value = 0;
    if (t[0] == '#') {
      for (const char* p = t + 1; *p; ++p) {
        unsigned digit = 0;
        if (*p >= '0' && *p <= '9') digit = static_cast<unsigned>(*p - '0');
        else if (*p >= 'a' && *p <= 'f') digit = static_cast<unsigned>(*p - 'a' + 10);
        else if (*p >= 'A' && *p <= 'F') digit = static_cast<unsigned>(*p - 'A' + 10);
        // Masking at every digit keeps the last two, so "#1FF" gives 255, and long texts cannot
        // overflow. A character that is no hexadecimal digit counts as 0.
        value = ((value << 4) | digit) & 0xFF;
      }
    } else {
      // Decimal values wrap as well: "300" gives 44.
      value = static_cast<unsigned>(OFD_TextToInt(t)) & 0xFF;
    }
    const uint8_t byte = static_cast<uint8_t>(value);
    out.Append(&byte, 1);
  }
  return 1;
}

CCA_WString DecodeTextEscapes(const CCA_WString& text) {
  // Text without an escape is returned as it is, skipping the copy unit by unit.
  if (text.Find(u"\\0x") < 0) return text;
  CCA_WString out;
  const char16_t* s = text.GetCStr();
  const int len = text.GetLength();
  for (int i = 0; i < len;) {
    if (i + 2 < len && s[i] == u'\\' && s[i + 1] == u'0' && s[i + 2] == u'x') {
      int j = i + 3;
      unsigned value = 0;
      int digits = 0;
      // Up to four hexadecimal digits, read as "%4X" would.
      for (; j < len && j < i + 7; ++j) {
        const char16_t c = s[j];
        unsigned d;
        if (c >= u'0' && c <= u'9') d = c - u'0';
        else if (c >= u'a' && c <= u'f') d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') d = c - u'A' + 10;
        else break;
        value = value * 16 + d;
        ++digits;
      }
      // An escape with no digit after the prefix adds nothing to the result.
      if (digits) out += static_cast<char16_t>(value);
      // Seven units are the three of the prefix plus four digits; the step is clamped to the end
      // of the text.
      i = i + 7 < len ? i + 7 : len;
      continue;
    }
    out += s[i];
    ++i;
  }
  return out;
}

namespace {
// Indexed by type code. Code 11 has no name, so both functions below must test for null, and their
// bound of 12 must follow the table's last index.
const char* const kAnnotNames[] = {"UnKnown", "Link",     "Path",     "Highlight", "Stamp",
                                   "Watermark", "Underline", "Strikeout", "Squiggly", "PreSeal",
                                   "Seal",    nullptr,    "Pencil"};
}

int ParseAnnotType(const char* text) {
  if (!text) return 0;
  for (int code = 1; code <= 12; ++code)
    if (kAnnotNames[code] && CCA_String(text) == kAnnotNames[code]) return code;
  return 0;
}

CCA_String AnnotTypeName(int type) {
  if (type < 0 || type > 12 || !kAnnotNames[type]) return CCA_String();
  return CCA_String(kAnnotNames[type]);
}

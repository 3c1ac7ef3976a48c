// CStringAndFilePro: conversions between wide text and 8-bit code pages.
#include "StringAndFilePro.h"

#include <w32/text.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

// Marks "the system's ANSI page" in a code page argument; Page replaces it before the value
// reaches the conversion calls.
constexpr unsigned int kAnsi = 0xFFFFFFFFu;

unsigned int Page(unsigned int codePage) { return codePage == kAnsi ? GetACP() : codePage; }

// Whole text (with its NUL) decoded from a code page; false on failure.
bool Decode(const char* text, unsigned int codePage, std::vector<wchar_t>* out) {
  int n = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (n <= 0) return false;
  out->assign(static_cast<size_t>(n), L'\0');
  return MultiByteToWideChar(codePage, 0, text, -1, out->data(), n) == n;
}

// Encodes wide text (with its NUL) into `output`; false when it does not
// fit (nothing written) or fails.
bool EncodeInto(const wchar_t* text, unsigned int codePage, char* output, int outputSize) {
  // Measuring first is what keeps a buffer that is too small untouched.
  int needed = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0 || needed > outputSize) return false;
  return WideCharToMultiByte(codePage, 0, text, -1, output, outputSize, nullptr, nullptr) == needed;
}

}  // namespace

// Returns 0 when the text survives, 1 for bad arguments, lack of room or a failed call, and 4 when
// it does not survive. After 4 the output is either kept or emptied, depending on which of the two
// checks below failed.
int CStringAndFilePro::ConvertWChar2Char(const wchar_t* text, char* output, int outputSize, unsigned int codePage) {
  if (!text || !output || outputSize <= 0) return 1;
  unsigned int cp = Page(codePage);
  int needed = WideCharToMultiByte(cp, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (needed <= 0 || needed > outputSize) return 1;
  int written = WideCharToMultiByte(cp, 0, text, -1, output, outputSize, nullptr, nullptr);
  if (written <= 0) return 1;
  // Two replacement characters in a row: text that was already damaged.
  static const char kTwoReplacements[] = "\xEF\xBF\xBD\xEF\xBF\xBD";
  std::string_view bytes(output, static_cast<size_t>(written));
  // Has to come before the round trip, which U+FFFD would pass in UTF-8. The search compares bytes
  // whatever the page is, so in 936 the three characters made of these six bytes also give 4.
  if (bytes.find(std::string_view(kTwoReplacements, 6)) != std::string_view::npos) return 4;
  std::vector<wchar_t> back;
  if (!Decode(output, cp, &back)) return 1;
  // A character the page lacks was replaced by a substitute and decodes to something else.
  // Emptying the output keeps the altered text from being used.
  if (std::wcscmp(back.data(), text) != 0) {
    output[0] = '\0';
    return 4;
  }
  return 0;
}

// outputSize counts wchar_t units, not bytes, and includes the terminator.
int CStringAndFilePro::ConvertChar2WChar(const char* text, wchar_t* output, int outputSize, unsigned int codePage) {
  if (!text || !output || outputSize <= 0) return 1;
  unsigned int cp = Page(codePage);
  int needed = MultiByteToWideChar(cp, 0, text, -1, nullptr, 0);
  if (needed <= 0 || needed > outputSize) return 1;
  return MultiByteToWideChar(cp, 0, text, -1, output, outputSize) == needed ? 0 : 1;
}

// Goes through wide text, as the other page-to-page conversions do. Characters the target page
// lacks are not reported here, since there is no comparison like the one in ConvertWChar2Char.
bool CStringAndFilePro::ConvertACP(char* text, char* output, int outputSize, unsigned int sourceCodePage,
                                   unsigned int targetCodePage) {
  if (!text || !output || outputSize <= 0) return false;
  std::vector<wchar_t> wide;
  if (!Decode(text, sourceCodePage, &wide)) return false;
  return EncodeInto(wide.data(), Page(targetCodePage), output, outputSize);
}

bool CStringAndFilePro::GBK2UTF8(const char* text, char* output, int outputSize) {
  if (!text || !output || outputSize <= 0) return false;
  std::vector<wchar_t> wide;
  if (!Decode(text, GetACP(), &wide)) return false;
  return EncodeInto(wide.data(), CP_UTF8, output, outputSize);
}

bool CStringAndFilePro::UTF82GBK(const char* text, char* output, int outputSize) {
  if (!text || !output || outputSize <= 0) return false;
  std::vector<wchar_t> wide;
  if (!Decode(text, CP_UTF8, &wide)) return false;
  return EncodeInto(wide.data(), GetACP(), output, outputSize);
}

// Converts the text from a page to that same page and accepts the page if the bytes come back
// identical. UTF-8 goes first, so plain ASCII gives 65001 rather than the ANSI page.
int CStringAndFilePro::CheckACP(char* text) {
  if (!text) return -1;
  size_t len = std::strlen(text);
  // The right page reproduces the text at its own length, so len + 1 is enough; a longer result
  // does not fit and counts as a mismatch.
  std::vector<char> out(len + 1);
  for (unsigned int cp : {static_cast<unsigned int>(CP_UTF8), GetACP()}) {
    if (ConvertACP(text, out.data(), static_cast<int>(len + 1), cp, cp) &&
        std::memcmp(out.data(), text, len + 1) == 0)
      return static_cast<int>(cp);
  }
  return -1;
}

// Code page text through CStringAndFilePro.
#include "code_page_text.h"

#include "StringAndFilePro.h"

namespace mvcam::http {
namespace {

// Up to four bytes stand for one character in the code pages in use.
constexpr size_t kMaxBytesPerChar = 4;

bool Convert(std::wstring_view text, unsigned int codePage, std::string* out) {
  std::wstring source(text);
  std::string buffer(source.size() * kMaxBytesPerChar + 1, '\0');
  int rc = CStringAndFilePro::ConvertWChar2Char(source.c_str(), buffer.data(),
                                                static_cast<int>(buffer.size()), codePage);
  buffer.resize(buffer.find('\0'));
  // 4 with text kept: the input held replacement characters of its own.
  if (rc == 0 || (rc == 4 && !buffer.empty())) {
    *out = std::move(buffer);
    return true;
  }
  return false;
}

}  // namespace

std::string ToCodePage(std::wstring_view text, int codePage) {
  const auto cp = static_cast<unsigned int>(codePage == 0 ? -1 : codePage);
  std::string out;
  if (text.empty() || Convert(text, cp, &out)) return out;
  // The whole text did not convert: go character by character.
  out.clear();
  for (wchar_t c : text) {
    std::string piece;
    if (Convert(std::wstring_view(&c, 1), cp, &piece)) out += piece;
    else out += '?';
  }
  return out;
}

std::vector<std::wstring> SplitText(const std::wstring& text, const std::wstring& delimiter) {
  std::vector<std::wstring> pieces;
  CStringAndFilePro splitter;
  unsigned int count = splitter.SpliteString(text.c_str(), delimiter.c_str());
  for (unsigned int i = 0; i < count; ++i) {
    unsigned int length = 0;
    if (splitter.GetSplitedString(i, static_cast<wchar_t*>(nullptr), length) != 0) break;
    std::wstring piece(length, L'\0');
    if (splitter.GetSplitedString(i, piece.data(), length) != 0) break;
    piece.resize(length ? length - 1 : 0);
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace mvcam::http

// The status line and headers of a response as received, and the header
// queries of WinHttpQueryHeaders and HttpQueryInfo.
#pragma once

#include <w32/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace w32::net {

class HeaderList;

struct ResponseHead {
  std::string version;  // "HTTP/1.1"
  int status = 0;
  std::string reason;
  std::vector<std::string> lines;  // status line, then header lines, without line ends
  std::vector<std::pair<std::string, std::string>> fields;  // name, trimmed value

  void Clear() { *this = ResponseHead{}; }
  // A status line ("HTTP/...") starts a new head; other lines are headers,
  // continuation lines (leading blank) join the one before.
  void AddLine(std::string_view line);
};

constexpr DWORD kQueryCustom = 65535;
constexpr DWORD kQueryFlagNumber = 0x20000000;
constexpr DWORD kQueryFlagRequestHeaders = 0x80000000;
constexpr DWORD kQueryModifierMask = 0xF0000000;

// The text a query level asks for (raw CRLF text ends with an empty line,
// raw text is NUL separated and ends with two NULs). `index` selects among
// repeated headers and moves to the next one on success.
DWORD QueryResponseHeader(const ResponseHead& head, const HeaderList& requestHeaders,
                          DWORD infoLevel, std::wstring_view customName, DWORD* index,
                          std::wstring* text);

// Copies a query's answer to the caller: wide text with its terminator
// (lengths in bytes), or with FLAG_NUMBER a DWORD.
DWORD CopyQueryAnswer(const std::wstring& text, DWORD infoLevel, void* buffer, DWORD* length);

// Header bytes as wide text: UTF-8 when they are, else one byte a character.
std::wstring HeaderBytesToWide(std::string_view bytes);

}  // namespace w32::net

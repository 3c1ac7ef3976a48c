// Response head bookkeeping and header queries.
#include "response_head.h"

#include <w32/error.h>
#include <w32/unicode.h>

#include "header_list.h"
#include "internet_error.h"

#include <cstdlib>
#include <cstring>

namespace w32::net {
namespace {

// Collects a response's header lines and answers queries on them. AddLine fills a ResponseHead
// line by line; QueryResponseHeader then picks the text for an info level, from that head or from
// the request's headers, and CopyQueryAnswer writes it to the caller's buffer. Both query steps
// take the same infoLevel: the first uses the level number and the request flag, the second the
// number flag.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

bool IsUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // n is how many bytes must follow the lead byte. 0xC3 gives 1, so C3 A9 passes; a final 0xE9
    // gives 2 and fails because its followers are missing.
    int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (n < 0) return false;
    for (int k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<size_t>(n) + 1;
  }
  return true;
}

const char* NameOfLevel(DWORD level) {
  switch (level) {
    case 0: return "MIME-Version";
    case 1: return "Content-Type";
    case 5: return "Content-Length";
    case 9: return "Date";
    case 11: return "Last-Modified";
    case 23: return "Connection";
    case 33: return "Location";
    case 37: return "Server";
    case 43: return "Set-Cookie";
    case 63: return "Transfer-Encoding";
    default: return nullptr;
  }
}

DWORD Occurrence(const std::vector<const std::string*>& values, DWORD* index, std::wstring* text) {
  // With two Set-Cookie lines and *index at 0, the first call gives the first and sets 1, the next
  // gives the second and sets 2, and the third finds nothing and leaves 2. A null index gives the
  // first value.
  DWORD i = index ? *index : 0;
  if (i >= values.size()) return kErrHeaderNotFound;
  *text = HeaderBytesToWide(*values[i]);
  if (index) *index = i + 1;
  return 0;
}

}  // namespace

void ResponseHead::AddLine(std::string_view line) {
  if (line.empty()) return;
  if (line.compare(0, 5, "HTTP/") == 0) {
    // A later status line, as after a 100 Continue, discards the earlier head, so queries see the
    // latest one.
    Clear();
    lines.emplace_back(line);
    size_t sp = line.find(' ');
    version = std::string(line.substr(0, sp));
    if (sp != std::string_view::npos) {
      // For "HTTP/1.1 404 Not Found" rest is "404 Not Found", which gives status 404 and reason
      // "Not Found". "HTTP/2 200" has no second space, so its reason is empty.
      std::string_view rest = line.substr(sp + 1);
      status = std::atoi(std::string(rest.substr(0, 3)).c_str());
      size_t sp2 = rest.find(' ');
      reason = sp2 == std::string_view::npos ? std::string() : std::string(rest.substr(sp2 + 1));
    }
    return;
  }
  if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
    lines.back() += ' ';
    lines.back() += Trim(line);
    fields.back().second += ' ';
    fields.back().second += Trim(line);
    return;
  }
  lines.emplace_back(line);
  size_t colon = line.find(':');
  // A line without a colon stays in lines for the raw queries but can't be found by name.
  if (colon == std::string_view::npos) return;
  fields.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
}

std::wstring HeaderBytesToWide(std::string_view bytes) {
  if (IsUtf8(bytes)) return Utf8ToWide(bytes);
  std::wstring out;
  // The loop variable is unsigned so that bytes from 0x80 up keep their value: 0xE9 becomes
  // U+00E9.
  for (unsigned char c : bytes) out += static_cast<wchar_t>(c);
  return out;
}

DWORD QueryResponseHeader(const ResponseHead& head, const HeaderList& requestHeaders,
                          DWORD infoLevel, std::wstring_view customName, DWORD* index,
                          std::wstring* text) {
  // 0x20000013 gives level 19, the status code; its number flag is left for CopyQueryAnswer.
  const DWORD level = infoLevel & ~kQueryModifierMask;
  std::string name;
  if (level == kQueryCustom) {
    if (customName.empty()) return ERROR_INVALID_PARAMETER;
    name = WideToUtf8(customName);
  } else if (const char* n = NameOfLevel(level)) {
    name = n;
  }

  if (infoLevel & kQueryFlagRequestHeaders) {
    // Levels 18 to 22 have no header name, so they end here when asked of the request.
    if (name.empty()) return kErrHeaderNotFound;
    std::vector<const std::string*> values;
    for (const auto& e : requestHeaders.entries())
      if (HeaderNameEquals(e.first, name)) values.push_back(&e.second);
    return Occurrence(values, index, text);
  }

  if (!name.empty()) {
    std::vector<const std::string*> values;
    for (const auto& f : head.fields)
      if (HeaderNameEquals(f.first, name)) values.push_back(&f.second);
    return Occurrence(values, index, text);
  }

  switch (level) {
    case 18: *text = HeaderBytesToWide(head.version); return 0;
    case 19: *text = std::to_wstring(head.status); return 0;
    case 20: *text = HeaderBytesToWide(head.reason); return 0;
    case 21:
    case 22: {
      const bool crlf = level == 22;
      std::wstring out;
      for (const std::string& line : head.lines) {
        out += HeaderBytesToWide(line);
        if (crlf) out += L"\r\n";
        else out += L'\0';
      }
      if (crlf) out += L"\r\n";
      else out += L'\0';
      *text = std::move(out);
      return 0;
    }
    default: return ERROR_INVALID_PARAMETER;
  }
}

DWORD CopyQueryAnswer(const std::wstring& text, DWORD infoLevel, void* buffer, DWORD* length) {
  if (!length) return ERROR_INVALID_PARAMETER;
  if (infoLevel & kQueryFlagNumber) {
    if (!buffer || *length < sizeof(DWORD)) {
      *length = sizeof(DWORD);
      return ERROR_INSUFFICIENT_BUFFER;
    }
    DWORD value = static_cast<DWORD>(std::wcstoul(text.c_str(), nullptr, 10));
    std::memcpy(buffer, &value, sizeof(value));
    *length = sizeof(DWORD);
    return 0;
  }
  // size() also counts the NULs inside raw text, so level 21 is copied whole. For "404" and a
  // 2-byte wchar_t need is 8: a short buffer gets 8 in *length, a successful copy 6, which leaves
  // out the terminator.
  const DWORD need = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  if (!buffer || *length < need) {
    *length = need;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(buffer, text.c_str(), need);
  *length = need - sizeof(wchar_t);
  return 0;
}

}  // namespace w32::net

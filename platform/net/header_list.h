// The request headers of one request, with the add/replace/coalesce rules
// of WinHttpAddRequestHeaders and HttpAddRequestHeaders.
#pragma once

#include <w32/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace w32::net {

constexpr DWORD kAddIfNew = 0x10000000;
constexpr DWORD kAdd = 0x20000000;
constexpr DWORD kCoalesceComma = 0x40000000;
constexpr DWORD kCoalesceSemicolon = 0x01000000;
constexpr DWORD kReplace = 0x80000000;

class HeaderList {
 public:
  using Entry = std::pair<std::string, std::string>;  // UTF-8 name, value

  // `text` holds lines "Name: value" separated by CR LF. A line without a
  // colon, a name that is not an HTTP token, or a lone CR or LF inside a
  // line is refused (12153) and nothing changes.
  DWORD Apply(std::wstring_view text, DWORD modifiers);

  bool Has(std::string_view name) const;
  const std::string* Find(std::string_view name, size_t occurrence = 0) const;
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  DWORD ApplyOne(const Entry& e, DWORD modifiers);
  std::vector<Entry> entries_;
};

bool HeaderNameEquals(std::string_view a, std::string_view b);

}  // namespace w32::net

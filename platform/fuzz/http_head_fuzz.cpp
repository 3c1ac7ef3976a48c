// A server's response head, line by line as received, then the header
// queries a caller can make of it: every level the API knows, with and
// without the number flag, custom names and repeated headers by index.
#include "net/header_list.h"
#include "net/response_head.h"

#include <w32/winhttp.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Ask(const w32::net::ResponseHead& head, const w32::net::HeaderList& request, DWORD level,
         std::wstring_view custom) {
  for (DWORD index = 0, rounds = 0; rounds < 4; ++rounds) {
    std::wstring text;
    DWORD before = index;
    if (w32::net::QueryResponseHeader(head, request, level, custom, &index, &text) != 0) break;
    wchar_t buffer[64];
    DWORD length = sizeof buffer;
    w32::net::CopyQueryAnswer(text, level, buffer, &length);
    if (index == before) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  w32::net::ResponseHead head;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    head.AddLine(line);
    start = end + 1;
  }
  // The request headers a caller added, from the same bytes.
  w32::net::HeaderList request;
  const std::wstring wide = w32::net::HeaderBytesToWide(bytes.substr(0, 256));
  request.Apply(wide, w32::net::kAdd);
  request.Apply(wide, w32::net::kReplace | w32::net::kCoalesceComma);

  const std::wstring custom = w32::net::HeaderBytesToWide(bytes.substr(0, bytes.find(':')));
  for (DWORD level = 0; level <= 80; ++level) {
    Ask(head, request, level, custom);
    Ask(head, request, level | w32::net::kQueryFlagNumber, custom);
    Ask(head, request, level | w32::net::kQueryFlagRequestHeaders, custom);
  }
  Ask(head, request, WINHTTP_QUERY_CUSTOM, custom);
  Ask(head, request, WINHTTP_QUERY_CUSTOM | w32::net::kQueryFlagNumber, L"Content-Length");
  return 0;
}

// GBK conversions for the A functions of the window system.
#include "user/ansi_text.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace w32 {
namespace user {

namespace {

// Converts with iconv; a byte sequence the source cannot read becomes '?'
// (U+FFFD toward wide text), as the Windows converters' default character.
template <class Out, class In>
Out Convert(const char* to, const char* from, const In& in, typename Out::value_type bad) {
  Out out;
  if (in.empty()) return out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (auto c : in) out += static_cast<typename Out::value_type>(c);
    return out;
  }
  char* src = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
  size_t left = in.size() * sizeof(typename In::value_type);
  while (left > 0) {
    typename Out::value_type buf[128];
    char* dst = reinterpret_cast<char*>(buf);
    size_t room = sizeof(buf);
    size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buf, (sizeof(buf) - room) / sizeof(typename Out::value_type));
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out += bad;
      size_t step = sizeof(typename In::value_type);
      src += step;
      left = left > step ? left - step : 0;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::wstring AnsiToWide(std::string_view text) {
  return Convert<std::wstring>("WCHAR_T", "GBK", text, L'\xFFFD');
}

std::string WideToAnsi(std::wstring_view text) {
  return Convert<std::string>("GBK", "WCHAR_T", text, '?');
}

}  // namespace user
}  // namespace w32

// 8-bit text of the A functions: the ANSI code page (GBK).
#pragma once

#include <string>
#include <string_view>

namespace w32 {
namespace user {

std::wstring AnsiToWide(std::string_view text);
std::string WideToAnsi(std::wstring_view text);
// Null stays null: an empty optional text.
inline std::wstring AnsiToWide(const char* text) {
  return text ? AnsiToWide(std::string_view(text)) : std::wstring();
}

}  // namespace user
}  // namespace w32

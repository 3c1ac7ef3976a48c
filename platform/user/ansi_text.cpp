// 8-bit text of the A functions, through the layer's code-page conversions.
#include "user/ansi_text.h"

#include <w32/text.h>

namespace w32 {
namespace user {

std::wstring AnsiToWide(std::string_view text) { return MultiByteToWide(text, CP_ACP); }

std::string WideToAnsi(std::wstring_view text) { return WideToMultiByte(text, CP_ACP); }

}  // namespace user
}  // namespace w32

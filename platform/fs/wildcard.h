// File name patterns of FindFirstFile: '*' any run, '?' one character,
// ASCII letters compared without case, and the DOS forms "*.*" (every
// name) and "name.*" (also the bare "name").
#pragma once

#include <string_view>

namespace w32 {
namespace fs {

bool HasWildcards(std::wstring_view pattern);
bool MatchesPattern(std::wstring_view pattern, std::wstring_view name);

}  // namespace fs
}  // namespace w32

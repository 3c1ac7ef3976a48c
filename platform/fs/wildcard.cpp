/*
 * Compares file names with '*' and '?' patterns, without recursion. MatchesPattern handles "*.*"
 * first, then runs the glob on the whole pattern, and finally tries again without a closing ".*"
 * if the name has no dot.
 */
#include "fs/wildcard.h"

namespace w32 {
namespace fs {
namespace {

wchar_t Fold(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

// Iterative glob with one backtrack point, linear in practice.
bool Glob(std::wstring_view p, std::wstring_view s) {
  // starP is the latest star, npos before the first one, and starS is where the text after that
  // star's run begins.
  size_t pi = 0, si = 0, starP = std::wstring_view::npos, starS = 0;
  while (si < s.size()) {
    if (pi < p.size() && p[pi] == L'*') {
      starP = pi++;
      starS = si;
    } else if (pi < p.size() && (p[pi] == L'?' || Fold(p[pi]) == Fold(s[si]))) {
      ++pi;
      ++si;
    } else if (starP != std::wstring_view::npos) {
      // On a mismatch the latest star takes one more character and matching resumes after it. For
      // "*ab" and "aab", b fails against the second a, so the star takes the first a and "ab" then
      // fits.
      pi = starP + 1;
      si = ++starS;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == L'*') ++pi;
  return pi == p.size();
}

}  // namespace

bool HasWildcards(std::wstring_view pattern) {
  return pattern.find_first_of(L"*?") != std::wstring_view::npos;
}

bool MatchesPattern(std::wstring_view pattern, std::wstring_view name) {
  if (pattern == L"*.*") return true;
  if (Glob(pattern, name)) return true;
  // "name.*" also finds a name without an extension.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == L".*" &&
      name.find(L'.') == std::wstring_view::npos)
    return Glob(pattern.substr(0, pattern.size() - 2), name);
  return false;
}

}  // namespace fs
}  // namespace w32

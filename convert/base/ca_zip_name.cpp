#include "base/ca_zip_name.h"

#include <string>

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

// One pass of every rule; the caller repeats until nothing changes.
std::string Pass(std::string s) {
  if (s.size() >= 2 && s[1] == ':' &&
      ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
    s.erase(0, 2);
  size_t lead = 0;
  while (lead < s.size() && IsSep(s[lead])) ++lead;
  s.erase(0, lead);
  // Everything up to and including the last separator-dot-dot-separator.
  for (size_t i = s.size(); i-- > 0;) {
    if (i + 3 < s.size() && IsSep(s[i]) && s[i + 1] == '.' && s[i + 2] == '.' && IsSep(s[i + 3])) {
      s.erase(0, i + 4);
      break;
    }
  }
  // A leading or trailing "..", and a name that is only "..".
  if (s == "..") return std::string();
  if (s.size() >= 3 && s[0] == '.' && s[1] == '.' && IsSep(s[2])) s.erase(0, 3);
  if (s.size() >= 3 && IsSep(s[s.size() - 3]) && s[s.size() - 2] == '.' && s.back() == '.')
    s.erase(s.size() - 2);
  return s;
}

}  // namespace

CCA_String CA_SanitizeEntryName(const CCA_String& name) {
  std::string s(name.GetCStr(), static_cast<size_t>(name.GetLength()));
  for (;;) {
    std::string next = Pass(s);
    if (next == s) break;
    s = next;
  }
  if (s.size() == static_cast<size_t>(name.GetLength())) return name;
  return CCA_String(s.data(), static_cast<int>(s.size()));
}

// Request header bookkeeping.
#include "header_list.h"

#include <w32/error.h>
#include <w32/unicode.h>

#include "internet_error.h"

#include <cctype>
#include <cstring>

namespace w32::net {
namespace {

bool IsTokenChar(unsigned char c) {
  // strchr also matches the terminating zero, so without the test for 0 a NUL would pass as a
  // token character.
  return std::isalnum(c) || (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

DWORD ParseLine(std::string_view line, HeaderList::Entry* out) {
  // The explicit length 3 keeps the NUL in the set; a plain literal would stop before it.
  if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    return kErrInvalidHeader;
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return kErrInvalidHeader;
  std::string name = Trim(line.substr(0, colon));
  if (name.empty()) return kErrInvalidHeader;
  for (unsigned char c : name)
    if (!IsTokenChar(c)) return kErrInvalidHeader;
  out->first = name;
  // Only the first colon splits, so "Host: a:80" gives the value "a:80".
  out->second = Trim(line.substr(colon + 1));
  return 0;
}

}  // namespace

bool HeaderNameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

DWORD HeaderList::Apply(std::wstring_view text, DWORD modifiers) {
  std::string utf8 = WideToUtf8(text);
  std::vector<Entry> parsed;
  size_t pos = 0;
  // For "A: 1\r\nB: 2" pos goes 0, 6, 12 and the loop ends at size 10. Empty lines are skipped, so
  // a closing CR LF does no harm.
  while (pos <= utf8.size()) {
    size_t end = utf8.find("\r\n", pos);
    if (end == std::string::npos) end = utf8.size();
    std::string_view line(utf8.data() + pos, end - pos);
    if (!line.empty()) {
      Entry e;
      if (DWORD err = ParseLine(line, &e)) return err;
      parsed.push_back(std::move(e));
    }
    pos = end + 2;
  }
  if (parsed.empty()) return ERROR_INVALID_PARAMETER;
  // All or nothing.
  HeaderList copy = *this;
  // Each line sees the ones before it: under kAddIfNew, "X: 1" and "X: 2" together fail on the
  // second, and neither is kept.
  for (const Entry& e : parsed)
    if (DWORD err = copy.ApplyOne(e, modifiers)) return err;
  *this = std::move(copy);
  return 0;
}

// The modifiers are tested in a fixed order, kReplace first, then kAddIfNew, then the coalescing
// ones; without them the entry is appended even if the name exists.
DWORD HeaderList::ApplyOne(const Entry& e, DWORD modifiers) {
  auto it = entries_.begin();
  for (; it != entries_.end(); ++it)
    if (HeaderNameEquals(it->first, e.first)) break;
  const bool found = it != entries_.end();
  if (modifiers & kReplace) {
    if (found) {
      // An empty value removes every entry of that name, while any other value changes only the
      // first.
      if (e.second.empty()) {
        for (auto j = entries_.begin(); j != entries_.end();)
          j = HeaderNameEquals(j->first, e.first) ? entries_.erase(j) : j + 1;
      } else {
        it->second = e.second;
      }
      return 0;
    }
    if (!(modifiers & kAdd)) return kErrHeaderNotFound;
    if (!e.second.empty()) entries_.push_back(e);
    return 0;
  }
  if (modifiers & kAddIfNew) {
    if (found) return kErrHeaderAlreadyExists;
    entries_.push_back(e);
    return 0;
  }
  if (modifiers & (kCoalesceComma | kCoalesceSemicolon)) {
    if (found) {
      // The semicolon wins if both flags are set. With the comma, "a" and "b" become "a, b".
      it->second += (modifiers & kCoalesceSemicolon) ? "; " : ", ";
      it->second += e.second;
    } else {
      entries_.push_back(e);
    }
    return 0;
  }
  entries_.push_back(e);
  return 0;
}

bool HeaderList::Has(std::string_view name) const { return Find(name) != nullptr; }

const std::string* HeaderList::Find(std::string_view name, size_t occurrence) const {
  // The count drops only on a matching name, so occurrence 1 gives the second match. The pointer
  // leads into entries_ and may dangle once the list changes.
  for (const Entry& e : entries_)
    if (HeaderNameEquals(e.first, name) && occurrence-- == 0) return &e.second;
  return nullptr;
}

}  // namespace w32::net

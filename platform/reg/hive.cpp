/*
 * Keeps a hive as a map from folded path to key, and turns it into text and back. Paths are
 * normalised and then folded before a lookup, so variants in case and separators reach one entry,
 * while the entry keeps its first spelling for output. CreateKey adds missing parents too, and
 * DeleteTree and Subkeys rely on the map's order, in which the paths below a key lie side by side.
 * Parse rebuilds a hive through CreateKey and SetValue, so a file obeys the same rules as live
 * changes.
 */
#include "reg/hive.h"

#include <w32/unicode.h>

#include <cwctype>

namespace w32 {
namespace reg {
namespace {

std::string Escape(std::wstring_view text) {
  std::string utf8 = WideToUtf8(text);
  // A lone "%" cannot clash with a real name: a literal percent sign comes out as "%25".
  if (utf8.empty()) return "%";
  std::string out;
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : utf8) {
    // Space and newline must go, since Parse splits on them: "a b" becomes "a%20b". UTF-8 bytes
    // from 0x80 up pass unchanged.
    if (c <= ' ' || c == '%' || c == 0x7F) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::wstring> Unescape(std::string_view text) {
  if (text == "%") return std::wstring();
  std::string utf8;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      utf8 += text[i];
      continue;
    }
    // Both digits must be there: "%4" has size 2, so i + 2 reaches the end and the text is
    // refused.
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    utf8 += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return Utf8ToWide(utf8);
}

// "a\b\c" gives "a\b"; a top-level "a" gives "", which ends the recursion in CreateKey.
std::wstring ParentOf(std::wstring_view path) {
  size_t cut = path.rfind(L'\\');
  return cut == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, cut));
}

// Splits a line at single spaces into at most `n` fields.
std::vector<std::string_view> Fields(std::string_view line, size_t n) {
  std::vector<std::string_view> out;
  // The last field takes the rest of the line, spaces included, and may be empty: "1 % " gives
  // "1", "%" and "".
  while (out.size() + 1 < n) {
    size_t sp = line.find(' ');
    if (sp == std::string_view::npos) break;
    out.push_back(line.substr(0, sp));
    line.remove_prefix(sp + 1);
  }
  out.push_back(line);
  return out;
}

}  // namespace

// Works character by character, so the length never changes. Subkeys depends on that when it cuts
// an original path at a folded prefix's length.
std::wstring Fold(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

std::wstring NormalisePath(std::wstring_view path) {
  std::wstring out;
  for (wchar_t c : path) {
    if (c == L'\\') {
      if (!out.empty() && out.back() != L'\\') out += c;
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == L'\\') out.pop_back();
  return out;
}

bool Hive::HasKey(std::wstring_view path) const { return FindKey(path) != nullptr; }

const Key* Hive::FindKey(std::wstring_view path) const {
  std::wstring norm = NormalisePath(path);
  // The root counts as present even in an empty hive, so HasKey(L"") is true.
  if (norm.empty()) {
    static const Key kRoot;
    return &kRoot;
  }
  auto it = keys_.find(Fold(norm));
  return it == keys_.end() ? nullptr : &it->second;
}

Key* Hive::FindKey(std::wstring_view path) {
  std::wstring norm = NormalisePath(path);
  if (norm.empty()) {
    // The root's entry is made on first use, so a caller can add values without a CreateKey.
    keys_[L""].path.clear();
    return &keys_[L""];
  }
  auto it = keys_.find(Fold(norm));
  return it == keys_.end() ? nullptr : &it->second;
}

bool Hive::CreateKey(std::wstring_view path) {
  std::wstring norm = NormalisePath(path);
  if (norm.empty() || HasKey(norm)) return false;
  std::wstring parent = ParentOf(norm);
  // On an empty hive "A\B\C" adds A, then A\B, then A\B\C. A parent that already exists answers
  // false, which is no failure here.
  if (!parent.empty()) CreateKey(parent);
  Key key;
  key.path = norm;
  keys_.emplace(Fold(norm), std::move(key));
  return true;
}

// The pointer leads into the hive's own vector and holds only until the key's values change or the
// hive goes away.
const Value* Hive::FindValue(std::wstring_view path, std::wstring_view name) const {
  const Key* key = FindKey(path);
  if (!key) return nullptr;
  std::wstring folded = Fold(name);
  for (const auto& v : key->values)
    if (Fold(v.name) == folded) return &v;
  return nullptr;
}

bool Hive::SetValue(std::wstring_view path, const Value& value) {
  Key* key = FindKey(path);
  if (!key) return false;
  std::wstring folded = Fold(value.name);
  for (auto& v : key->values) {
    if (Fold(v.name) == folded) {
      // The stored name keeps its first spelling and its place in the list; only type and data
      // change.
      v.type = value.type;
      v.data = value.data;
      return true;
    }
  }
  key->values.push_back(value);
  return true;
}

bool Hive::DeleteValue(std::wstring_view path, std::wstring_view name) {
  Key* key = FindKey(path);
  if (!key) return false;
  std::wstring folded = Fold(name);
  for (auto it = key->values.begin(); it != key->values.end(); ++it) {
    if (Fold(it->name) == folded) {
      key->values.erase(it);
      return true;
    }
  }
  return false;
}

bool Hive::DeleteTree(std::wstring_view path) {
  std::wstring folded = Fold(NormalisePath(path));
  if (folded.empty()) {
    bool any = !keys_.empty();
    keys_.clear();
    return any;
  }
  auto it = keys_.find(folded);
  if (it == keys_.end()) return false;
  // The scan starts at "a\" rather than just after "a", because a sibling such as "a b" sorts
  // between the two. The trailing separator also keeps "ab" out.
  std::wstring prefix = folded + L"\\";
  keys_.erase(it);
  for (auto i = keys_.lower_bound(prefix); i != keys_.end() && i->first.compare(0, prefix.size(), prefix) == 0;)
    i = keys_.erase(i);
  return true;
}

bool Hive::HasSubkeys(std::wstring_view path) const { return !Subkeys(path).empty(); }

std::vector<std::wstring> Hive::Subkeys(std::wstring_view path) const {
  std::wstring folded = Fold(NormalisePath(path));
  // At the root the prefix is empty, so the scan covers the whole map and the size test below
  // skips the root's own entry.
  std::wstring prefix = folded.empty() ? L"" : folded + L"\\";
  std::vector<std::wstring> out;
  for (auto i = keys_.lower_bound(prefix); i != keys_.end(); ++i) {
    if (i->first.compare(0, prefix.size(), prefix) != 0) break;
    if (i->first.size() <= prefix.size()) continue;
    // A further separator means a deeper key: under "A", "a\b" is listed and "a\b\c" is not.
    if (i->first.find(L'\\', prefix.size()) != std::wstring::npos) continue;
    out.push_back(i->second.path.substr(prefix.size()));
  }
  return out;
}

std::string Hive::Serialise() const {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "W32REG 1\n";
  for (const auto& [folded, key] : keys_) {
    // A root entry without values may be left by a mere lookup; skipping it keeps such lookups out
    // of the file.
    if (folded.empty() && key.values.empty()) continue;
    out += "K " + Escape(key.path) + "\n";
    for (const auto& v : key.values) {
      // The space after the name is written even when there is no data, because Parse insists on
      // three fields.
      out += "V " + std::to_string(v.type) + " " + Escape(v.name) + " ";
      for (BYTE b : v.data) {
        out += kHex[b >> 4];
        out += kHex[b & 15];
      }
      out += "\n";
    }
  }
  return out;
}

std::optional<Hive> Hive::Parse(std::string_view text) {
  Hive hive;
  size_t pos = 0;
  bool first = true;
  std::wstring current;
  // Tells "no key line yet" from the root, since `current` is empty in both cases.
  bool haveKey = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (first) {
      if (line != "W32REG 1") return std::nullopt;
      first = false;
      continue;
    }
    if (line.empty()) continue;
    if (line.size() >= 2 && line[0] == 'K' && line[1] == ' ') {
      auto path = Unescape(line.substr(2));
      if (!path) return std::nullopt;
      current = NormalisePath(*path);
      // A repeated key line adds nothing new; its values join the existing key, and a repeated
      // value name overwrites the earlier one.
      if (!current.empty()) hive.CreateKey(current);
      haveKey = true;
    } else if (line.size() >= 2 && line[0] == 'V' && line[1] == ' ') {
      if (!haveKey) return std::nullopt;
      auto f = Fields(line.substr(2), 3);
      // Ten digits at most keep the 64-bit sum from overflowing; the range check then takes
      // 4294967295 and refuses 4294967296.
      if (f.size() != 3 || f[0].empty() || f[0].size() > 10) return std::nullopt;
      uint64_t type = 0;
      for (char c : f[0]) {
        if (c < '0' || c > '9') return std::nullopt;
        type = type * 10 + static_cast<uint64_t>(c - '0');
      }
      if (type > 0xFFFFFFFFu) return std::nullopt;
      auto name = Unescape(f[1]);
      if (!name || f[2].size() % 2) return std::nullopt;
      Value v;
      v.name = *name;
      v.type = static_cast<DWORD>(type);
      for (size_t i = 0; i < f[2].size(); i += 2) {
        int hi = HexDigit(f[2][i]), lo = HexDigit(f[2][i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        v.data.push_back(static_cast<BYTE>(hi * 16 + lo));
      }
      hive.SetValue(current, v);
    } else {
      return std::nullopt;
    }
  }
  return hive;  // an empty file is an empty hive
}

}  // namespace reg
}  // namespace w32

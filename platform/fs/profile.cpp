// kernel32 GetPrivateProfileInt and GetPrivateProfileString: INI files read
// with the Windows rules (see <w32/profile.h>).
#include <w32/error.h>
#include <w32/path.h>
#include <w32/profile.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include "profile_text.h"

#include <cstdio>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

namespace w32 {
namespace fs {

// Answers INI queries, reading and decoding the file afresh on every lookup, so an edit shows at
// the next call. Query parses the text into sections and returns a ProfileAnswer holding either
// one value or a list of names; the string exports pass it to CopyOut, the integer ones to
// LeadingInteger. The A forms convert their arguments to wide text first. A file name without a
// folder, such as "app.ini", is looked up as "C:\Windows\app.ini".
std::wstring ProfileFileName(const std::wstring& file) {
  if (file.find_first_of(L"\\/") == std::wstring::npos) return L"C:\\Windows\\" + file;
  return file;
}

std::optional<std::wstring> ReadProfileText(const std::wstring& file, ProfileEncoding* encoding) {
  FILE* f = std::fopen(ToHostPath(ProfileFileName(file)).c_str(), "rb");
  if (!f) return std::nullopt;
  std::string bytes;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  std::fclose(f);
  ProfileEncoding found = ProfileEncoding::kAnsi;
  std::wstring text;
  // The explicit length matters because marks are raw bytes; a file shorter than the mark simply
  // does not match.
  auto starts = [&](const char* mark, size_t len) { return bytes.compare(0, len, mark, len) == 0; };
  if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
    bool little = bytes[0] == '\xFF';
    found = little ? ProfileEncoding::kUtf16Le : ProfileEncoding::kUtf16Be;
    std::u16string units;
    // Bytes are taken in pairs, so an odd last byte is dropped. After FF FE, the bytes 41 00 give
    // lo 0x41 and hi 0x00, the letter A.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
      auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
      units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    text = Utf16ToWide(units);
  } else if (starts("\xEF\xBB\xBF", 3)) {
    found = ProfileEncoding::kUtf8;
    text = Utf8ToWide(std::string_view(bytes).substr(3));
  } else {
    text = MultiByteToWide(bytes, CP_ACP);
  }
  // Written only on success: when the file cannot be opened, the caller's initial value stands.
  if (encoding) *encoding = found;
  return text;
}

namespace {

struct ProfileEntry {
  std::wstring key;
  std::wstring value;
};
struct ProfileSection {
  std::wstring name;
  std::vector<ProfileEntry> entries;
};

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}

// Carriage returns count as blanks because Parse splits at '\n' only, which leaves the '\r' of a
// CRLF line at its end.
std::wstring Trim(const std::wstring& text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == L' ' || text[b] == L'\t' || text[b] == L'\r')) ++b;
  while (e > b && (text[e - 1] == L' ' || text[e - 1] == L'\t' || text[e - 1] == L'\r')) --e;
  return text.substr(b, e - b);
}

// Removes one pair of matching quotes. The size test keeps a lone quote character as it is.
std::wstring Unquote(const std::wstring& value) {
  if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

std::vector<ProfileSection> Parse(const std::wstring& text) {
  std::vector<ProfileSection> sections;
  size_t pos = 0;
  // Text ending in a newline gives one more, empty line, which is skipped; the next pos then lies
  // beyond the size and ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == L';') continue;
    if (line[0] == L'[') {
      size_t close = line.find(L']');
      // For "[ab]" close is 3, so two characters are taken from index 1. Without a closing bracket
      // the name runs to the end of the line.
      sections.push_back({Trim(line.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1)), {}});
      continue;
    }
    if (sections.empty()) continue;  // lines before the first section belong to none
    // The first '=' splits the line, so later ones belong to the value. Trimming precedes
    // unquoting, which keeps blanks inside quotes: `k = " a=b "` has the value " a=b " with both
    // blanks.
    size_t eq = line.find(L'=');
    if (eq == std::wstring::npos)
      sections.back().entries.push_back({line, L""});
    else
      sections.back().entries.push_back({Trim(line.substr(0, eq)), Unquote(Trim(line.substr(eq + 1)))});
  }
  return sections;
}

// Sections of the same name are not merged; the first one in the file wins. The pointer refers
// into `sections` and is valid only as long as that vector is unchanged.
const ProfileSection* FindSection(const std::vector<ProfileSection>& sections, const std::wstring& name) {
  for (const ProfileSection& s : sections)
    if (EqualNoCase(s.name, name)) return &s;
  return nullptr;
}

// What a profile query answers, before it is copied out: one value, or a
// list of names.
struct ProfileAnswer {
  bool list = false;
  std::vector<std::wstring> items;  // one item unless a list
  // For a list this means the file was read, even if the list is empty.
  bool found = false;
};

// A null section asks for all section names, and a null key for the keys of one section. The last
// error is set only when the file cannot be read or a single value is missing.
ProfileAnswer Query(const wchar_t* section, const wchar_t* key, const wchar_t* file) {
  ProfileAnswer answer;
  std::optional<std::wstring> text = file ? ReadProfileText(file) : std::nullopt;
  if (!text) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    // The list flag is set even without a file, so the string exports return an empty list and not
    // the default text.
    answer.list = !section || !key;
    return answer;
  }
  std::vector<ProfileSection> sections = Parse(*text);
  if (!section) {
    answer.list = answer.found = true;
    for (const ProfileSection& s : sections) answer.items.push_back(s.name);
    return answer;
  }
  const ProfileSection* s = FindSection(sections, section);
  if (!key) {
    // An unknown section counts as found with no keys.
    answer.list = answer.found = true;
    if (s)
      for (const ProfileEntry& e : s->entries) answer.items.push_back(e.key);
    return answer;
  }
  if (s) {
    for (const ProfileEntry& e : s->entries) {
      if (EqualNoCase(e.key, key)) {
        answer.found = true;
        answer.items.push_back(e.value);
        return answer;
      }
    }
  }
  SetLastError(ERROR_FILE_NOT_FOUND);
  return answer;
}

// Only trailing blanks and tabs go; leading ones stay. Null becomes empty text.
std::wstring DefaultText(const wchar_t* defaultValue) {
  std::wstring d = defaultValue ? defaultValue : L"";
  while (!d.empty() && (d.back() == L' ' || d.back() == L'\t')) d.pop_back();
  return d;
}

// Copies a value or a list into `buffer` of `size` units (wchar_t or GBK
// bytes), by the Windows rules for cut values and lists.
template <class Ch>
DWORD CopyOut(const std::vector<std::basic_string<Ch>>& items, bool list, Ch* buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  if (!list) {
    const std::basic_string<Ch>& v = items.empty() ? std::basic_string<Ch>() : items[0];
    // One unit is kept for the terminator: "hello" into size 4 stores "hel" and returns 3.
    DWORD n = static_cast<DWORD>(std::min<size_t>(v.size(), size - 1));
    std::copy(v.begin(), v.begin() + n, buffer);
    buffer[n] = 0;
    return n;
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  DWORD at = 0;
  for (const auto& item : items) {
    if (at + item.size() + 2 > size) {
      // Cut: as much as fits, then the two terminators.
      DWORD room = size - 2 - at;
      std::copy(item.begin(), item.begin() + room, buffer + at);
      at += room;
      buffer[at] = 0;
      buffer[at + 1] = 0;
      return size - 2;
    }
    std::copy(item.begin(), item.end(), buffer + at);
    at += static_cast<DWORD>(item.size());
    buffer[at++] = 0;
  }
  // The second terminator ends the list. "ab" and "cd" in a buffer of 8 leave `at` at 6, which
  // counts each name's own terminator but not this last one.
  buffer[at] = 0;
  // An empty list still gets two terminators; size is at least 2 here.
  if (at == 0) buffer[1 < size ? 1 : 0] = 0;
  return at;
}

// The leading integer of a value: optional sign, then decimal digits.
UINT LeadingInteger(const std::wstring& value) {
  size_t i = 0;
  bool negative = false;
  // The index moves past either sign, but only '-' sets the flag.
  if (i < value.size() && (value[i] == L'-' || value[i] == L'+')) negative = value[i++] == L'-';
  uint32_t n = 0;
  while (i < value.size() && value[i] >= L'0' && value[i] <= L'9') n = n * 10 + static_cast<uint32_t>(value[i++] - L'0');
  // Unsigned arithmetic wraps, so "-5x" stops at the x and returns 4294967295 - 4, which reads as
  // -5 when cast to INT. Text with no leading digits gives 0.
  return negative ? 0u - n : n;
}

std::wstring FromAnsi(const char* text) { return MultiByteToWide(text, CP_ACP); }

}  // namespace
}  // namespace fs
}  // namespace w32

using namespace w32::fs;

extern "C" {

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR file) {
  ProfileAnswer a = Query(section, key, file);
  // The default replaces a missing single value only; a list is returned as it is, even when
  // empty.
  if (!a.list && !a.found) a.items = {DefaultText(defaultValue)};
  return CopyOut<wchar_t>(a.items, a.list, buffer, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR file) {
  std::wstring s = section ? FromAnsi(section) : L"", k = key ? FromAnsi(key) : L"";
  // The file name is UTF-8, unlike the section and key, which are in the ANSI code page.
  std::wstring f = file ? w32::Utf8ToWide(file) : L"";
  // Null is passed on as null, because Query takes it as a request for a list, while an empty
  // string is a name to look up.
  ProfileAnswer a = Query(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr, file ? f.c_str() : nullptr);
  if (!a.list && !a.found) a.items = {DefaultText(defaultValue ? FromAnsi(defaultValue).c_str() : nullptr)};
  std::vector<std::string> ansi;
  // Conversion comes before CopyOut so that the size and the returned length count bytes.
  for (const std::wstring& item : a.items) ansi.push_back(w32::WideToMultiByte(item, CP_ACP));
  return CopyOut<char>(ansi, a.list, buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file) {
  // Without this check Query would answer with a list, and its first name would be read as a
  // number.
  if (!section || !key) return static_cast<UINT>(defaultValue);
  ProfileAnswer a = Query(section, key, file);
  // An empty value yields the default, but a value such as "abc" reaches LeadingInteger and yields
  // 0.
  if (!a.found || a.items.empty() || a.items[0].empty()) return static_cast<UINT>(defaultValue);
  return LeadingInteger(a.items[0]);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file) {
  // These checks come first because the conversions below need real strings.
  if (!section || !key || !file) return static_cast<UINT>(defaultValue);
  std::wstring s = FromAnsi(section), k = FromAnsi(key), f = w32::Utf8ToWide(file);
  return GetPrivateProfileIntW(s.c_str(), k.c_str(), defaultValue, f.c_str());
}

}  // extern "C"

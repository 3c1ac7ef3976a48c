// kernel32 WritePrivateProfileString: changes one key (or drops a key or a
// whole section) of an INI file, keeping every other line as it stands and
// the file's encoding. A missing file is created in the ANSI code page.
#include <w32/error.h>
#include <w32/fs.h>
#include <w32/path.h>
#include <w32/profile.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include "profile_text.h"

#include <cstdio>
#include <cwctype>
#include <string>
#include <vector>

namespace w32 {
namespace fs {
namespace {

std::wstring TrimBlanks(const std::wstring& text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == L' ' || text[b] == L'\t' || text[b] == L'\r')) ++b;
  while (e > b && (text[e - 1] == L' ' || text[e - 1] == L'\t' || text[e - 1] == L'\r')) --e;
  return text.substr(b, e - b);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}

std::vector<std::wstring> SplitLines(const std::wstring& text) {
  std::vector<std::wstring> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(L'\n', pos);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    lines.push_back(line);
    pos = end + 1;
  }
  return lines;
}

// The section a header line opens, or nothing for another line.
bool SectionOf(const std::wstring& line, std::wstring* name) {
  std::wstring t = TrimBlanks(line);
  if (t.empty() || t[0] != L'[') return false;
  size_t close = t.find(L']');
  *name = TrimBlanks(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
  return true;
}

// The key of a key line, or nothing for a comment, blank or header line.
bool KeyOf(const std::wstring& line, std::wstring* key) {
  std::wstring t = TrimBlanks(line);
  if (t.empty() || t[0] == L';' || t[0] == L'[') return false;
  size_t eq = t.find(L'=');
  *key = TrimBlanks(eq == std::wstring::npos ? t : t.substr(0, eq));
  return true;
}

void Edit(std::vector<std::wstring>* lines, const std::wstring& section, const wchar_t* key, const wchar_t* value) {
  // The section's header and the end of its lines.
  size_t header = lines->size(), end = lines->size();
  for (size_t i = 0; i < lines->size(); ++i) {
    std::wstring name;
    if (!SectionOf((*lines)[i], &name)) continue;
    if (header != lines->size()) {
      end = i;
      break;
    }
    if (SameName(name, section)) header = i;
  }
  if (header == lines->size()) {
    if (!key || !value) return;  // nothing to drop
    lines->push_back(L"[" + section + L"]");
    lines->push_back(std::wstring(key) + L"=" + value);
    return;
  }
  if (!key) {
    lines->erase(lines->begin() + static_cast<ptrdiff_t>(header), lines->begin() + static_cast<ptrdiff_t>(end));
    return;
  }
  for (size_t i = header + 1; i < end; ++i) {
    std::wstring name;
    if (!KeyOf((*lines)[i], &name) || !SameName(name, key)) continue;
    if (value)
      (*lines)[i] = std::wstring(key) + L"=" + value;
    else
      lines->erase(lines->begin() + static_cast<ptrdiff_t>(i));
    return;
  }
  if (!value) return;
  // A new key goes after the section's last line that is not blank.
  size_t at = end;
  while (at > header + 1 && TrimBlanks((*lines)[at - 1]).empty()) --at;
  lines->insert(lines->begin() + static_cast<ptrdiff_t>(at), std::wstring(key) + L"=" + value);
}

std::string Encode(const std::wstring& text, ProfileEncoding encoding) {
  switch (encoding) {
    case ProfileEncoding::kUtf8:
      return "\xEF\xBB\xBF" + WideToUtf8(text);
    case ProfileEncoding::kUtf16Le:
    case ProfileEncoding::kUtf16Be: {
      bool little = encoding == ProfileEncoding::kUtf16Le;
      std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
      for (char16_t u : WideToUtf16(text)) {
        char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        bytes.push_back(little ? lo : hi);
        bytes.push_back(little ? hi : lo);
      }
      return bytes;
    }
    case ProfileEncoding::kAnsi:
      break;
  }
  return WideToMultiByte(text, CP_ACP);
}

BOOL Write(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file) {
  if (!file || !section) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ProfileEncoding encoding = ProfileEncoding::kAnsi;
  std::vector<std::wstring> lines = SplitLines(ReadProfileText(file, &encoding).value_or(L""));
  Edit(&lines, section, key, value);
  std::wstring text;
  for (const std::wstring& line : lines) text += line + L"\r\n";
  std::string bytes = Encode(text, encoding);
  std::string host = ToHostPath(ProfileFileName(file));
  FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok) SetLastError(ERROR_WRITE_FAULT);
  return ok ? TRUE : FALSE;
}

}  // namespace
}  // namespace fs
}  // namespace w32

extern "C" {

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  return w32::fs::Write(section, key, value, file);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  // Names and values are GBK text; the file name is a path, so UTF-8.
  auto ansi = [](LPCSTR text) { return text ? w32::MultiByteToWide(text, CP_ACP) : std::wstring(); };
  std::wstring s = ansi(section), k = ansi(key), v = ansi(value);
  std::wstring f = file ? w32::Utf8ToWide(file) : L"";
  return w32::fs::Write(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr, value ? v.c_str() : nullptr,
                        file ? f.c_str() : nullptr);
}

}  // extern "C"

/*
 * Translates between Windows module names and host library names by text alone, without touching
 * the disk. The loader asks first whether a name belongs to the layer, then for the host files to
 * try. The reverse direction builds the names reported to callers, and a last helper reduces
 * decorated function names.
 */
#include "module/module_names.h"

namespace w32 {
namespace module {
namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  // The size test comes first, as the subtraction would otherwise wrap.
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// "libx.so" and "libx.so.1.2".
bool IsHostLibraryName(std::string_view name) {
  return EndsWith(name, ".so") || name.find(".so.") != std::string_view::npos;
}

}  // namespace

bool IsSystemLibraryName(std::string_view fileName) {
  std::string name = Lower(fileName);
  // "KERNEL32.DLL" and "kernel32" thus match the same table entry.
  if (EndsWith(name, ".dll")) name.resize(name.size() - 4);
  static const char* const kSystem[] = {
      "kernel32", "kernelbase", "ntdll",  "user32",   "gdi32",    "gdiplus",  "advapi32", "ole32",
      "oleaut32", "olepro32",   "shell32", "shlwapi", "comctl32", "comdlg32", "ws2_32",   "wsock32",
      "winhttp",  "wininet",    "winmm",   "version", "setupapi", "hid",      "imm32",    "msvcrt",
      "crypt32",  "rpcrt4",     "uuid",    "w32",     "libw32.so"};
  for (const char* s : kSystem)
    if (name == s) return true;
  return false;
}

std::vector<std::string> HostFileNames(std::string_view fileName) {
  if (IsHostLibraryName(fileName)) return {std::string(fileName)};
  std::string stem(fileName);
  size_t dot = stem.rfind('.');
  // Only the last extension goes: "a.b.dll" gives "liba.b.so" and "a.b.so".
  if (dot != std::string::npos) stem.resize(dot);  // "name." has no extension either
  // A name like ".dll" has no candidates.
  if (stem.empty()) return {};
  return {"lib" + stem + ".so", stem + ".so"};
}

std::string WindowsModuleName(std::string_view host) {
  size_t so = host.find(".so");
  // ".so" must end the name or be followed by a dot, so "a.sock" stays unchanged.
  bool library = so != std::string_view::npos && (so + 3 == host.size() || host[so + 3] == '.');
  if (!library) return std::string(host);
  std::string_view stem = host.substr(0, so);
  // A stem that is just "lib" is kept, giving "lib.dll".
  if (stem.size() > 3 && stem.substr(0, 3) == "lib") stem.remove_prefix(3);
  return std::string(stem) + ".dll";
}

bool StripStdcallDecoration(std::string_view name, std::string* bare) {
  size_t at = name.rfind('@');
  // "Foo@8" gives "Foo"; "@8" and "Foo@" are refused and leave `bare` untouched.
  if (at == std::string_view::npos || at == 0 || at + 1 == name.size()) return false;
  for (char c : name.substr(at + 1))
    if (c < '0' || c > '9') return false;
  *bare = std::string(name.substr(0, at));
  return true;
}

}  // namespace module
}  // namespace w32

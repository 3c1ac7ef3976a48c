// kernel32 LoadLibrary(Ex), GetProcAddress, FreeLibrary, GetModuleHandle(Ex),
// GetModuleFileName, DisableThreadLibraryCalls.
#define W32_LOADER_IMPLEMENTATION
#include <w32/error.h>
#include <w32/module.h>
#include <w32/path.h>
#include <w32/unicode.h>

#include "module/module_names.h"
#include "module/module_registry.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace w32 {
namespace module {
namespace {

// Per thread, so one thread's failure does not overwrite another's text. Load sets it when no file
// is found or dlopen fails; a later success leaves it as it was.
thread_local std::string t_loaderMessage;

bool IsSep(char c) { return c == '\\' || c == '/'; }

// A drive letter or a leading separator of either kind counts, so "C:\x\a.dll" and "/opt/a.so"
// both skip the folder search.
bool IsFullPath(std::string_view p) {
  return (p.size() >= 2 && p[1] == ':') || (!p.empty() && IsSep(p[0]));
}

// Expects host separators: "/opt/a.so" gives "/opt", "/a.so" gives "/" and "a.so" gives ".".
std::string DirName(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Resolves links so that two spellings of one file compare equal. A path that cannot be resolved
// comes back unchanged.
std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Folds ASCII letters only, whatever the locale; other bytes must match exactly.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

// `dir`/`name`, or the entry of `dir` that equals `name` without case.
std::string FindInFolder(const std::string& dir, const std::string& name) {
  // The exact spelling is tried first, so it wins when the folder also holds a name that differs
  // just in case. Without it, the first match in directory order is taken.
  std::string exact = dir + "/" + name;
  if (IsRegularFile(exact)) return exact;
  DIR* d = opendir(dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = readdir(d)) {
    if (EqualsNoCase(e->d_name, name) && IsRegularFile(dir + "/" + e->d_name)) {
      found = dir + "/" + e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

// The folders a bare or relative name is looked for in.
std::vector<std::string> SearchFolders(const void* caller) {
  // The order is the search priority: the caller's folder, the program's folder, then the entries
  // of W32_DLL_PATH. Each folder is made canonical and added once, at its earliest place.
  std::vector<std::string> dirs;
  auto add = [&](const std::string& d) {
    if (d.empty()) return;
    std::string c = Canonical(d);
    for (auto& known : dirs)
      if (known == c) return;
    dirs.push_back(c);
  };
  Dl_info info;
  if (caller && dladdr(caller, &info) && info.dli_fname) add(DirName(Canonical(info.dli_fname)));
  char exe[PATH_MAX];
  // readlink writes no terminator, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    add(DirName(exe));
  }
  if (const char* extra = std::getenv("W32_DLL_PATH")) {
    std::string list = extra;
    size_t start = 0;
    // Splits at colons: "/a:/b" gives "/a" from position 0 and "/b" from position 3. Empty and
    // relative entries are skipped, so the working directory does not slip into the search.
    while (start <= list.size()) {
      size_t colon = list.find(':', start);
      std::string d = list.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!d.empty() && d[0] == '/') add(d);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  return dirs;
}

// The host file a module name stands for; empty when there is none.
std::string LocateModule(const std::string& name, const void* caller) {
  // Both separators are accepted. "plug\Foo.dll" splits into the folder "plug" and the file
  // "Foo.dll", for which libFoo.so and then Foo.so are tried.
  size_t cut = name.find_last_of("\\/");
  std::string fileName = cut == std::string::npos ? name : name.substr(cut + 1);
  std::string folderPart = cut == std::string::npos ? "" : name.substr(0, cut);
  std::vector<std::string> candidates = HostFileNames(fileName);
  std::vector<std::string> folders;
  if (IsFullPath(name)) {
    // A name such as "\Foo.dll" leaves an empty folder part, which here means the root.
    folders.push_back(ToHostPath(folderPart.empty() ? std::string("\\") : folderPart));
  } else {
    std::string rel = ToHostPath(folderPart);
    // The folder part of a relative name is kept below each search folder.
    for (auto& d : SearchFolders(caller)) folders.push_back(rel.empty() ? d : d + "/" + rel);
  }
  // Folders form the outer loop, so an earlier folder wins even if it holds just the second
  // candidate.
  for (auto& dir : folders) {
    for (auto& c : candidates) {
      std::string found = FindInFolder(dir, c);
      if (!found.empty()) return Canonical(found);
    }
  }
  return {};
}

// Used after a failed dlopen to choose the error code. A file that cannot be opened or has fewer
// than four bytes counts as no ELF file.
bool IsElf(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char magic[4] = {};
  bool elf = read(fd, magic, 4) == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
  close(fd);
  return elf;
}

std::string FileNameOf(std::string_view name) {
  size_t cut = name.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// Turns a Windows name into a counted handle: system names go to the layer itself, others through
// LocateModule, dlopen and Register. Each failure returns null with the last error set.
HMODULE Load(const std::string& name, DWORD flags, const void* caller) {
  if (name.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  auto& registry = ModuleRegistry::Instance();
  // Only the file name is compared, so a system name with a folder in front also lands here.
  // Nothing is searched for and no load is counted.
  if (IsSystemLibraryName(FileNameOf(name))) return registry.Self();
  std::string path = LocateModule(name, caller);
  if (path.empty()) {
    t_loaderMessage = "no module file for " + name;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // RTLD_NOW makes an unresolved function fail the load here and not at its first call. RTLD_LOCAL
  // keeps the module's symbols out of the lookups of objects loaded later.
  int mode = (flags & DONT_RESOLVE_DLL_REFERENCES) ? RTLD_LAZY : RTLD_NOW;
  void* dl = dlopen(path.c_str(), mode | RTLD_LOCAL);
  if (!dl) {
    // dlerror hands out its message once and clears it, so it is copied straight away.
    const char* msg = dlerror();
    t_loaderMessage = msg ? msg : "dlopen failed";
    // A library whose own dependencies are missing is a missing module, as
    // on Windows; a file that is no library is a bad image.
    SetLastError(IsElf(path) ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  // The dlopen reference passes to the registry, and FreeLibrary gives it back through Unload.
  return registry.Register(dl, true);
}

// The loaded object whose file name matches `name` (without case); null when
// none does.
HMODULE FindLoaded(const std::string& name) {
  auto& registry = ModuleRegistry::Instance();
  if (IsSystemLibraryName(FileNameOf(name))) return registry.Self();
  std::vector<std::string> candidates = HostFileNames(FileNameOf(name));
  std::string wantedFolder;
  // The folder must match only for a full path. For a relative name the folder part is ignored and
  // the file name decides.
  if (IsFullPath(name)) {
    size_t cut = name.find_last_of("\\/");
    wantedFolder = Canonical(ToHostPath(name.substr(0, cut == 0 ? 1 : cut)));
  }
  // dl_iterate_phdr takes a plain function pointer, so the lambda can capture nothing and gets its
  // state through this struct.
  struct Search {
    const std::vector<std::string>* candidates;
    const std::string* folder;
    std::string found;
  } search{&candidates, &wantedFolder, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* s = static_cast<Search*>(data);
        // The main program is reported with an empty name and is passed over. Returning 0
        // continues the walk; returning 1 ends it.
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        std::string path = Canonical(info->dlpi_name);
        // With no slash in the path, npos + 1 wraps to 0 and the whole name is used.
        std::string base = path.substr(path.rfind('/') + 1);
        for (auto& c : *s->candidates) {
          if (!EqualsNoCase(base, c)) continue;
          if (!s->folder->empty() && DirName(path) != *s->folder) continue;
          s->found = path;
          return 1;
        }
        return 0;
      },
      &search);
  if (search.found.empty()) return nullptr;
  // RTLD_NOLOAD loads nothing. It yields a handle only if the object is still present, and so
  // covers an unload since the walk ended.
  void* dl = dlopen(search.found.c_str(), RTLD_LAZY | RTLD_NOLOAD);
  if (!dl) return nullptr;
  link_map* map = nullptr;
  dlinfo(dl, RTLD_DI_LINKMAP, &map);
  HMODULE h = nullptr;
  if (map) {
    // Any address inside the object finds its record.
    h = registry.FromAddress(reinterpret_cast<const void*>(map->l_ld));
  }
  // Given back after FromAddress, so the object cannot vanish while its record is looked up. The
  // caller gets a handle without a counted load.
  dlclose(dl);
  return h;
}

// The module's own symbol `name`, never one of its dependencies'.
void* OwnSymbol(const ModuleRecord& m, const char* name) {
  void* dl = m.dl;
  void* probe = nullptr;
  // A record that holds no reference has no dl, so one is borrowed for the lookup and returned
  // below.
  if (!dl) {
    probe = dlopen(m.hostPath.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    dl = probe;
  }
  if (!dl) return nullptr;
  dlerror();
  void* sym = dlsym(dl, name);
  if (sym) {
    Dl_info info;
    link_map* owner = nullptr;
    // dlsym also searches the dependencies of the handle. Comparing the link map of the symbol's
    // owner with the record's rejects a function that merely comes from a linked library.
    if (!dladdr1(sym, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != m.map)
      sym = nullptr;
  }
  if (probe) dlclose(probe);
  return sym;
}

// Resolves a name or an ordinal to an address within the module; a null handle means the main
// program. An ordinal is first turned into a name, so both kinds end in the same symbol lookup.
FARPROC ProcAddress(HMODULE h, LPCSTR name) {
  auto& registry = ModuleRegistry::Instance();
  if (!h) h = registry.Main();
  ModuleRecord m;
  if (!registry.Find(h, &m)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::string wanted;
  auto ordinalOrName = reinterpret_cast<uintptr_t>(name);
  // Windows passes an ordinal in the pointer itself, with a value up to 0xFFFF. Such a value must
  // not be read as a string; a null name is treated as ordinal 0.
  if (ordinalOrName <= 0xFFFF) {
    auto* table = static_cast<const OrdinalEntry*>(OwnSymbol(m, "w32_ordinal_table"));
    // The table is the module's own export and ends at an entry with a null name. A module without
    // one fails as an unknown ordinal.
    for (; table && table->name; ++table) {
      if (table->ordinal == ordinalOrName) {
        wanted = table->name;
        break;
      }
    }
    if (wanted.empty()) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
  } else {
    wanted = name;
  }
  void* sym = OwnSymbol(m, wanted.c_str());
  std::string bare;
  // The exact name has priority. If "Foo@8" is missing, "Foo" is tried.
  if (!sym && StripStdcallDecoration(wanted, &bare)) sym = OwnSymbol(m, bare.c_str());
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

// Converts folder and file name separately, so "libfoo.so" in some folder is reported as "foo.dll"
// in the Windows form of that folder.
std::string WindowsPathOf(const std::string& hostPath) {
  std::string dir = DirName(hostPath);
  std::string base = hostPath.substr(hostPath.rfind('/') + 1);
  std::string win = ToWindowsPathUtf8(dir);
  if (win.empty() || win.back() != '\\') win += '\\';
  return win + WindowsModuleName(base);
}

// Serves both character widths: char receives UTF-8, the wide type a converted copy. The result is
// the length without the terminator, or 0 on failure.
template <class Ch>
DWORD ModuleFileName(HMODULE h, Ch* buffer, DWORD size) {
  auto& registry = ModuleRegistry::Instance();
  if (!h) h = registry.Main();
  ModuleRecord m;
  if (!registry.Find(h, &m)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  std::string utf8 = WindowsPathOf(m.hostPath);
  std::basic_string<Ch> text;
  if constexpr (sizeof(Ch) == 1)
    text = utf8;
  else
    text = Utf8ToWide(utf8);
  // Rejecting size 0 here also keeps size - 1 below from wrapping round.
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminator needs room too. A path of 10 characters with size 10 is cut to 9 plus the
  // terminator and returns 10; with size 11 it fits and also returns 10, so the last error tells
  // the cases apart.
  if (text.size() + 1 > size) {
    // Cut to the buffer, terminated, as Windows does.
    std::memcpy(buffer, text.data(), (size - 1) * sizeof(Ch));
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(Ch));
  return static_cast<DWORD>(text.size());
}

BOOL HandleEx(DWORD flags, const std::string* name, const void* address, HMODULE* out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *out = nullptr;
  // Pinning and leaving the count alone contradict each other, so the pair is refused before any
  // lookup.
  if ((flags & GET_MODULE_HANDLE_EX_FLAG_PIN) && (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto& registry = ModuleRegistry::Instance();
  HMODULE h;
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS)
    h = registry.FromAddress(address);
  else
    h = name ? FindLoaded(*name) : registry.Main();
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  if (flags & GET_MODULE_HANDLE_EX_FLAG_PIN) {
    registry.Pin(h);
  } else if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) {
    // Counts as a load, undone by FreeLibrary.
    ModuleRecord m;
    // Pinned modules, such as the main program, take no count. For others a fresh reference is
    // taken with RTLD_NOLOAD and handed to Register, so count and dlopen references stay in step.
    if (registry.Find(h, &m) && !m.pinned) {
      if (void* dl = dlopen(m.hostPath.c_str(), RTLD_NOW | RTLD_NOLOAD)) registry.Register(dl, true);
    }
  }
  *out = h;
  return TRUE;
}

}  // namespace
}  // namespace module

HMODULE ModuleFromAddress(const void* address) {
  return module::ModuleRegistry::Instance().FromAddress(address);
}

std::wstring ModulePathOf(const void* address) {
  HMODULE h = ModuleFromAddress(address);
  module::ModuleRecord m;
  // An address in no known module gives an empty path.
  if (!h || !module::ModuleRegistry::Instance().Find(h, &m)) return {};
  return Utf8ToWide(module::WindowsPathOf(m.hostPath));
}

std::wstring ModuleFolderOf(const void* address) {
  std::wstring path = ModulePathOf(address);
  size_t cut = path.rfind(L'\\');
  // Keeps the trailing backslash, so a file name can be appended directly: "C:\app\foo.dll" gives
  // "C:\app\".
  return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::string LastLoaderMessage() { return module::t_loaderMessage; }


}  // namespace w32

extern "C" {

// Takes the caller's address as an argument, so a function in between can pass on the address
// whose folder should be searched first.
HMODULE w32_LoadLibraryFromA(LPCSTR name, DWORD flags, const void* caller) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w32::module::Load(name, flags, caller);
}

HMODULE w32_LoadLibraryFromW(LPCWSTR name, DWORD flags, const void* caller) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w32::module::Load(w32::WideToUtf8(name), flags, caller);
}

// The caller's address is taken in every entry point: it picks the folder
// that a bare name is looked for first.
HMODULE LoadLibraryExA(LPCSTR name, HANDLE, DWORD flags) {
  // Load takes a std::string, which must not be built from a null pointer.
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The builtin has to stand in the entry point itself. Inside a shared helper it could yield an
  // address in this library and so the wrong first folder.
  return w32::module::Load(name, flags, __builtin_return_address(0));
}

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE, DWORD flags) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w32::module::Load(w32::WideToUtf8(name), flags, __builtin_return_address(0));
}

HMODULE LoadLibraryA(LPCSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w32::module::Load(name, 0, __builtin_return_address(0));
}

HMODULE LoadLibraryW(LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return w32::module::Load(w32::WideToUtf8(name), 0, __builtin_return_address(0));
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) { return w32::module::ProcAddress(module, name); }

BOOL FreeLibrary(HMODULE module) {
  switch (w32::module::ModuleRegistry::Instance().Unload(module)) {
    case w32::module::ModuleRegistry::Release::kUnknown:
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    // A pinned module or one without counted loads is left alone, and that still counts as
    // success.
    default:
      return TRUE;
  }
}

HMODULE GetModuleHandleA(LPCSTR name) {
  // A null name asks for the main program. The handle adds no load, so it needs no FreeLibrary.
  HMODULE h = name ? w32::module::FindLoaded(name) : w32::module::ModuleRegistry::Instance().Main();
  if (!h) SetLastError(ERROR_MOD_NOT_FOUND);
  return h;
}

HMODULE GetModuleHandleW(LPCWSTR name) {
  HMODULE h = name ? w32::module::FindLoaded(w32::WideToUtf8(name)) : w32::module::ModuleRegistry::Instance().Main();
  if (!h) SetLastError(ERROR_MOD_NOT_FOUND);
  return h;
}

BOOL GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module) {
  // With the from-address flag `name` is an arbitrary address and not text, so it must not be read
  // as a string. HandleEx gets the raw pointer as well.
  std::string n = name && !(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ? name : "";
  return w32::module::HandleEx(flags, name ? &n : nullptr, name, module);
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
  std::string n = name && !(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) ? w32::WideToUtf8(name) : "";
  return w32::module::HandleEx(flags, name ? &n : nullptr, name, module);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  return w32::module::ModuleFileName(module, buffer, size);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  return w32::module::ModuleFileName(module, buffer, size);
}

// Accepts every handle and changes nothing.
BOOL DisableThreadLibraryCalls(HMODULE) { return TRUE; }

}  // extern "C"

/*
 * Builds names for temporary pictures and later recognises them again by the same pattern, without
 * keeping a list of what was made. The generator and the matcher must therefore change together,
 * or the clean-up will miss files. The process id in the name confines deletion to this process,
 * and an atomic counter separates names made within the same second.
 */
#include "api/tempfiles/temp_pictures.h"

#include <w32/env.h>
#include <w32/fs.h>

#include <unistd.h>

#include <atomic>
#include <cwchar>
#include <cwctype>
#include <ctime>

namespace mvcam {

namespace {

std::atomic<unsigned> sequence{0};

// "<kind><14 digits>_<pid>_<digits>.jpg" for one of the library's kinds.
bool IsOurPicture(const std::wstring& name) {
  static const wchar_t* const kinds[] = {L"Base64Tmp", L"BarcodeTmp", L"FaceTmp"};
  const std::wstring pid = L"_" + std::to_wstring(static_cast<int>(getpid())) + L"_";
  for (const wchar_t* kind : kinds) {
    const size_t k = std::wcslen(kind);
    if (name.compare(0, k, kind) != 0) continue;
    size_t pos = k;
    size_t digits = 0;
    while (pos < name.size() && std::iswdigit(name[pos])) ++pos, ++digits;
    // No kind is the beginning of another, so a mismatch here is final.
    // "BarcodeTmp2024_4711_1.jpg" fails with 4 digits instead of 14.
    if (digits != 14 || name.compare(pos, pid.size(), pid) != 0) return false;
    pos += pid.size();
    size_t counter = pos;
    while (pos < name.size() && std::iswdigit(name[pos])) ++pos;
    return pos > counter && name.compare(pos, std::wstring::npos, L".jpg") == 0;
  }
  return false;
}

}  // namespace

std::wstring TempPictureFolder() {
  wchar_t temp[1024] = {};
  DWORD n = GetEnvironmentVariableW(L"TEMP", temp, 1024);
  // A result this large means the value did not fit, and TEMP is then treated as unset.
  if (n >= 1024) temp[0] = L'\0';
  return std::wstring(temp) + L"\\MVTemp";
}

std::wstring NewTempPicturePath(const wchar_t* kind) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // The reentrant form, since several threads may ask for names at once.
  localtime_r(&now, &local);
  wchar_t stamp[32];
  std::wcsftime(stamp, 32, L"%Y%m%d%H%M%S", &local);
  wchar_t name[128];
  std::swprintf(name, 128, L"\\%ls%ls_%d_%u.jpg", kind, stamp, static_cast<int>(getpid()),
                sequence++);
  return TempPictureFolder() + name;
}

int CleanUpTempPictures() {
  const std::wstring folder = TempPictureFolder();
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*.*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return 0;
  int deleted = 0;
  do {
    // In this loop, continue goes on to FindNextFileW, so a skipped entry still advances the
    // search.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    std::wstring name = found.cFileName;
    if (!IsOurPicture(name)) continue;
    if (DeleteFileW((folder + L"\\" + name).c_str())) ++deleted;
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return deleted;
}

}  // namespace mvcam

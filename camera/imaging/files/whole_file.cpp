#include "imaging/files/whole_file.h"

#include <w32/fs.h>

#include <unistd.h>

#include <atomic>
#include <string>

namespace mvcam {

namespace {

std::wstring TemporaryBeside(const std::wstring& path) {
  static std::atomic<unsigned> counter{0};
  const size_t cut = path.find_last_of(L"\\/");
  const std::wstring folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
  const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  return folder + L".~" + std::to_wstring(getpid()) + L"-" + std::to_wstring(++counter) + L"-" + name;
}

}  // namespace

int WriteWholeFile(const wchar_t* path, const std::function<int(const wchar_t* temporary)>& write,
                   int moveFailed) {
  const std::wstring temporary = TemporaryBeside(path);
  const int code = write(temporary.c_str());
  if (code == 0 && MoveFileExW(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING)) return 0;
  DeleteFileW(temporary.c_str());
  return code != 0 ? code : moveFailed;
}

}  // namespace mvcam

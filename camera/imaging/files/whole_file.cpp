#include "imaging/files/whole_file.h"

#include <w32/fs.h>

#include <unistd.h>

#include <atomic>
#include <cwchar>
#include <string>

namespace mvcam {

namespace {

// A short name of its own in the target's folder, with the target's
// extension (writers choose their format by it): a path near the length
// limit stays within it.
std::wstring TemporaryBeside(const std::wstring& path) {
  static std::atomic<unsigned> counter{0};
  const size_t cut = path.find_last_of(L"\\/");
  const size_t nameStart = cut == std::wstring::npos ? 0 : cut + 1;
  const size_t dot = path.find_last_of(L'.');
  const std::wstring extension = dot != std::wstring::npos && dot >= nameStart ? path.substr(dot) : std::wstring();
  wchar_t name[32];
  std::swprintf(name, 32, L".~%x-%x", static_cast<unsigned>(getpid()), ++counter);
  return path.substr(0, nameStart) + name + extension;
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

// The standard interface's captures and PDF: 8-bit paths (UTF-8) handed to
// the library's capture and multi-page exports.
#include "vistrel.h"

#include <w32/unicode.h>

#include <cstring>
#include <exception>
#include <string>

#include "MVCameraInterface.h"
#include "api/multipage/multipage_list.h"
#include "api/session/session_registry.h"
#include "api/standard/standard_calls.h"
#include "api/frame/session_lock.h"

namespace {

std::wstring WidePath(const char* path, size_t limit) {
  return w32::Utf8ToWide(std::string_view(path, strnlen(path, limit)));
}

}  // namespace

namespace mvcam {
namespace standard {

int SaveImage(const char*, const char* path) {
  const SessionLock lock;
  if (!path) return M_CaptureImage(CurrentDeviceIndex(), nullptr);
  std::wstring wide = WidePath(path, std::strlen(path));
  return M_CaptureImage(CurrentDeviceIndex(), wide.c_str());
}

}  // namespace standard
}  // namespace mvcam

int WINAPI SaveImage(const char* path) { return mvcam::standard::SaveImage("SaveImage", path); }

int WINAPI SaveToPDF(const char* pdfPath, int count, const char files[][VISTREL_PATH_SLOT]) {
  const mvcam::SessionLock lock;
  // A negative count, or a list that is not there, names no pages.
  if (!pdfPath || count < 0 || (count > 0 && !files)) return 0;
  try {
    for (int i = 0; i < count; ++i) {
      // A slot holds at most its 260 bytes, terminated or not.
      std::wstring file = WidePath(files[i], VISTREL_PATH_SLOT);
      if (!M_MakeMultiPageFile(file.c_str(), i, mvcam::kPageAdd)) return 0;
    }
    std::wstring pdf = WidePath(pdfPath, std::strlen(pdfPath));
    int written = M_MakeMultiPageFile(pdf.c_str(), 0, mvcam::kPageWrite);
    M_MakeMultiPageFile(pdf.c_str(), 0, mvcam::kPageClear);
    return written == 1 ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

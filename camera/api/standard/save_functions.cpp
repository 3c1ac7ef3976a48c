// The standard interface's captures and PDF: 8-bit paths (UTF-8) handed to
// the library's capture and multi-page exports.
#include "vistrel.h"

#include <w32/unicode.h>

#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "MVCameraInterface.h"
#include "api/multipage/multipage_list.h"
#include "api/session/session_registry.h"
#include "api/standard/standard_calls.h"
#include "api/frame/session_lock.h"

namespace {

// The wide form of an 8-bit (UTF-8) path; null for bytes that are no
// UTF-8, which would otherwise name another file (their replacement
// characters).
std::optional<std::wstring> WidePath(const char* path, size_t limit) {
  const std::string_view bytes(path, strnlen(path, limit));
  if (!w32::IsValidUtf8(bytes)) return std::nullopt;
  return w32::Utf8ToWide(bytes);
}

}  // namespace

namespace mvcam {
namespace standard {

int SaveImage(const char*, const char* path) {
  const SessionLock lock;
  // A missing path, or one that is no UTF-8, is refused by the capture
  // as a bad argument.
  const std::optional<std::wstring> wide = path ? WidePath(path, std::strlen(path)) : std::nullopt;
  return M_CaptureImage(CurrentDeviceIndex(), wide ? wide->c_str() : nullptr);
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
      // A path that is no UTF-8 is refused as a bad argument.
      const std::optional<std::wstring> file = WidePath(files[i], VISTREL_PATH_SLOT);
      if (!M_MakeMultiPageFile(file ? file->c_str() : nullptr, i, mvcam::kPageAdd)) return 0;
    }
    const std::optional<std::wstring> pdf = WidePath(pdfPath, std::strlen(pdfPath));
    int written = M_MakeMultiPageFile(pdf ? pdf->c_str() : nullptr, 0, mvcam::kPageWrite);
    M_MakeMultiPageFile(pdf ? pdf->c_str() : L"", 0, mvcam::kPageClear);
    return written == 1 ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

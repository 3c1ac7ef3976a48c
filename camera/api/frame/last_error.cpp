#include "api/frame/last_error.h"

#include "MVCameraInterface.h"
#include "api/frame/library_log.h"
#include "api/frame/session_lock.h"
#include "api/frame/wide_format.h"

#include <cwchar>

namespace mvcam {

static_assert(kLastErrorCapacity == MVCAM_LAST_ERROR_CAPACITY, "the shipped header promises this size");

namespace {
wchar_t g_text[kLastErrorCapacity] = {};
int g_code = 0;
}  // namespace

void SetErrorMsg(int code, const wchar_t* step) {
  // Exports that run without the session lock (the upload) record their
  // failure under it all the same.
  const SessionLock lock;
  std::wstring text = FormatWide(L"%ls(Error%d)", step ? step : L"", code);
  if (text.size() >= kLastErrorCapacity) text.resize(kLastErrorCapacity - 1);
  std::wmemcpy(g_text, text.c_str(), text.size() + 1);
  g_code = code;
  LogApiStep("SetErrorMsg", g_text);
}

int LastErrorCode() {
  const SessionLock lock;
  return g_code;
}

std::wstring LastErrorText() {
  const SessionLock lock;
  return g_text;
}

void CopyLastErrorText(wchar_t* out) {
  const SessionLock lock;
  size_t n = std::wcslen(g_text);  // below the capacity by construction
  std::wmemcpy(out, g_text, n + 1);
}

}  // namespace mvcam

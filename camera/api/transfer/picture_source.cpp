#include "api/transfer/picture_source.h"

#include "api/frame/error_codes.h"
#include "api/tempfiles/temp_pictures.h"

#include <climits>

namespace mvcam {

// The capture of a session's device into a file, as M_CaptureImage makes
// it. Bound when the capture exports are part of the library; a build
// without them has no started slot to capture from.
int CaptureDevice(CMVCameraInterfacePrivate& session, int device, const wchar_t* path) __attribute__((weak));

bool IsDeviceNumber(const wchar_t* text) {
  if (!text || !*text) return false;
  for (const wchar_t* p = text; *p; ++p)
    if (*p < L'0' || *p > L'9') return false;
  return true;
}

namespace {

// Digits too many for an int name no device.
int DeviceOf(const wchar_t* digits) {
  long long value = 0;
  for (const wchar_t* p = digits; *p; ++p) {
    value = value * 10 + (*p - L'0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

}  // namespace

int ResolvePictureSource(CMVCameraInterfacePrivate& session, const wchar_t* source, const wchar_t* kind,
                         std::wstring* path) {
  if (!IsDeviceNumber(source)) {
    *path = source;
    return err::kOk;
  }
  *path = NewTempPicturePath(kind);
  if (!&CaptureDevice) return err::kNotStarted;
  return CaptureDevice(session, DeviceOf(source), path->c_str());
}

}  // namespace mvcam

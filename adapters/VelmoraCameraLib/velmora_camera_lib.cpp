// The seven exports of the camera wrapper over the eloam SDK, each one
// step of the module's one CameraSteps, logged to its dated log.
#include "eloam_steps.h"

#include <w32/log.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include <cstdarg>
#include <string>

namespace {

// The wrapper's dated log; like the updater's, it never creates its folder.
void WriteLog(int line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteLog(int line, const char* format, ...) {
  static const w32::DatedLog log("VelmoraCameraLib");
  // The messages are UTF-8 here and GBK in the file.
  va_list args;
  va_start(args, format);
  log.WriteUtf8V("VelmoraCameraLib.cpp", line, format, args);
  va_end(args);
}

eloam_steps::CameraSteps& Steps() {
  static eloam_steps::CameraSteps steps(&WriteLog);
  return steps;
}

}  // namespace

extern "C" {

W32_EXPORT int WINAPI Dev_InitCamera(HWND viewWindow, HWND thumbnailWindow) {
  return Steps().InitCamera(viewWindow, thumbnailWindow);
}

W32_EXPORT int WINAPI Dev_OpenAndSetCamera(int camera, int resolution, ELOAM_ATTACHCALLBACK attach, LPVOID data) {
  return Steps().OpenAndSetCamera(camera, resolution, attach, data);
}

W32_EXPORT int WINAPI Dev_SetRotate(int type) { return Steps().SetRotate(type); }

W32_EXPORT int WINAPI Dev_SetPicDeskew(int type) { return Steps().SetPicDeskew(type); }

W32_EXPORT int WINAPI Dev_SetThreshold(int type) { return Steps().SetThreshold(type); }

W32_EXPORT int WINAPI Dev_TakePic(const char* path) { return Steps().TakePic(path); }

W32_EXPORT void WINAPI Dev_EndCamera() { Steps().EndCamera(); }

}  // extern "C"

/*
 * Passes the control's camera calls on to one CameraSteps object shared by the whole module, so an
 * opened video and view carry over from call to call.
 */
#include "camera_eloam.h"

#include "scanner_log.h"

#include <eloam_steps.h>

#include <w32/text.h>

#include <cstdarg>

namespace velmora {
namespace {

const char kLogSource[] = "VelmoraScannerCtrl";

void StepLog(int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ScannerLog().WriteUtf8V(kLogSource, line, format, args);
  va_end(args);
}

// The view shows the frames itself; the control does nothing per frame.
void WINAPI IgnoreAttach(HELOAMVIDEO, LONG, HELOAMVIEW, LONG, LPVOID) {}

// The object is built on the first call, and only that call's dialog becomes the callback data.
// Dev_InitCamera is the one caller that passes a dialog, so it has to come before the other steps.
eloam_steps::CameraSteps& Steps(void* dialog = nullptr) {
  static eloam_steps::CameraSteps steps(&StepLog, [dialog] {
    eloam_steps::StepOptions o;
    o.removalEmptiesList = true;
    o.initDevsOnce = true;
    o.callbackData = dialog;
    o.thumbnailWithoutParent = true;
    o.openOnlyWhenClosed = true;
    o.settleMs = 1000;
    o.endReleasesView = true;
    return o;
  }());
  return steps;
}

}  // namespace

int Dev_InitCamera(HWND preview, void* dialog) { return Steps(dialog).InitCamera(preview, nullptr); }

int Dev_OpenAndSetCamera(int cameraNum, int resolutionNum, void* ctrl) {
  return Steps().OpenAndSetCamera(cameraNum, resolutionNum, &IgnoreAttach, ctrl);
}

int Dev_SetRotate(int type) { return Steps().SetRotate(type); }
int Dev_SetPicDeskew(int type) { return Steps().SetPicDeskew(type); }
int Dev_SetThreshold(int type) { return Steps().SetThreshold(type); }

int Dev_TakePic(const std::wstring& path) {
  // The steps read their 8-bit path in the ANSI code page.
  std::string ansi = w32::WideToMultiByte(path, CP_ACP);
  // The converted string must outlive this call, because the step receives only a pointer into it.
  return Steps().TakePic(ansi.c_str());
}

void Dev_EndCamera() { Steps().EndCamera(); }

}  // namespace velmora

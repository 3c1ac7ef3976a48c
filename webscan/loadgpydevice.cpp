// The standard camera interface loader and its camera operations.
#include "loadgpydevice.h"

#include "module_state.h"
#include "picture_dialog.h"
#include "scanner_log.h"
#include "video_preview.h"

#include <w32/module.h>
#include <w32/unicode.h>
#include <w32/user.h>

#include <cstring>

namespace velmora {
namespace {

const char kLogSource[] = "loadgpydevice";
// Compared with strcmp, so case and spacing must match the library's device name exactly.
const char kDocumentScanner[] = "Document Scanner";
const UINT_PTR kPreviewTimer = 1;
const UINT kPreviewMs = 30;

FormatInfo Format(const char* name, int width, int height) {
  FormatInfo f{};
  std::strncpy(f.name, name, sizeof f.name);
  f.width = width;
  f.height = height;
  return f;
}

// Stores the export in `slot` even when it is null, so a failed call overwrites whatever the slot
// held; the log names the missing export.
template <typename Fn>
bool Bind(HMODULE module, const char* name, Fn* slot) {
  *slot = reinterpret_cast<Fn>(GetProcAddress(module, name));
  if (*slot) return true;
  VLOG("load %s error", name);
  return false;
}

}  // namespace

// Degrees, held at 0, 90, 180 or 270: RotateTPRCamera steps it and a new OpenTPRCamera puts it
// back to 0.
int g_rotateAngle = 0;

// A resolution number is an index into this list, 0 to 13, so the order must stay and the repeated
// 2048x1536 at 2 and 3 keeps its place. ChangeTPRCamera also relies on index 7 being YUY2 640x480.
const std::vector<FormatInfo>& TprFormatTable() {
  static const std::vector<FormatInfo> table = {
      Format("MJPG", 640, 480),   Format("MJPG", 2592, 1944), Format("MJPG", 2048, 1536),
      Format("MJPG", 2048, 1536), Format("MJPG", 1600, 1200), Format("MJPG", 1280, 720),
      Format("MJPG", 1024, 768),  Format("YUY2", 640, 480),   Format("YUY2", 2592, 1944),
      Format("YUY2", 2048, 1536), Format("YUY2", 1920, 1080), Format("YUY2", 1600, 1200),
      Format("YUY2", 1280, 720),  Format("YUY2", 1024, 768),
  };
  return table;
}

// The folder must end in a backslash, since the name is appended directly. Types other than 1, 3
// and 4 give an empty path, which LoadGPYDll turns into -1 without trying to load.
std::wstring GpyLibraryPath(const std::wstring& moduleFolder, int type) {
  switch (type) {
    case 1: return moduleFolder + L"vistrel.dll";
    case 3: return moduleFolder + L"camera3\\vistrel.dll";
    case 4: return moduleFolder + L"camera4\\vistrel.dll";
    default: return std::wstring();
  }
}

// The camera is closed first, while the library's code is still mapped; the library is freed after
// that on both paths.
GpyCamera::~GpyCamera() {
  ReleaseOpenCamera();
  if (!bLoadDllFlag) {
    FreeGPYDll();  // a half-bound library stays loaded until here
    return;
  }
  bLoadDllFlag = 0;
  VLOG("~CMyVideo FreeGPYDll, set bLoadDllFlag:%d", bLoadDllFlag);
  FreeGPYDll();
}

// LoadGPYDll answers 0 for success, which becomes flag 1 here. The camera operations test that
// flag before they call into the library.
void GpyCamera::LoadAtStart() {
  VLOG("CMyVideo LoadGPYDll");
  nCamType = 1;
  bLoadDllFlag = LoadGPYDll(1) == 0 ? 1 : 0;
}

int GpyCamera::LoadGPYDll(int type) {
  VLOG("LoadGPYDll.......................................................");
  std::wstring path = GpyLibraryPath(theApp.moduleFolder, type);
  VLOG("type:[%d], path:[%s]", type, w32::WideToUtf8(path).c_str());
  // The altered search path makes Windows look for the library's own dependencies in its folder,
  // such as camera3, instead of the program's folder.
  HMODULE module =
      path.empty() ? nullptr : LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) {
    VLOG("加载动态库vistrel.dll失败, type:[%d]", type);
    return -1;
  }
  // A half-bound library stays loaded (freed with the next switch or the
  // dialog), but the table the operations look at stays empty.
  GpyEntryPoints e;
  e.module = module;
  entries_ = GpyEntryPoints();
  entries_.module = module;
  // The chain stops at the first missing export, so the log names just that one. All fifteen must
  // be found, even those a caller may not need.
  bool bound = Bind(module, "ListDevices", &e.ListDevices) &&
               Bind(module, "GetDeviceName", &e.GetDeviceName) &&
               Bind(module, "GetSupportedFormats", &e.GetSupportedFormats) &&
               Bind(module, "OpenCamera", &e.OpenCamera) &&
               Bind(module, "CloseCamera", &e.CloseCamera) && Bind(module, "GetSize", &e.GetSize) &&
               Bind(module, "GetHeight", &e.GetHeight) && Bind(module, "GetWidth", &e.GetWidth) &&
               Bind(module, "GetPreviewImage", &e.GetPreviewImage) &&
               Bind(module, "SetColorMode", &e.SetColorMode) &&
               Bind(module, "SetRotate", &e.SetRotate) &&
               Bind(module, "SetPicDeskew", &e.SetPicDeskew) &&
               Bind(module, "SetManualCropRect", &e.SetManualCropRect) &&
               Bind(module, "SaveImage", &e.SaveImage) && Bind(module, "SaveToPDF", &e.SaveToPDF);
  if (!bound) return -1;
  entries_ = e;
  VLOG("加载动态库vistrel.dll成功");
  return 0;
}

// Does nothing when no module is held, so repeated calls are harmless. The table is emptied before
// FreeLibrary so that no entry point outlives the code it points to.
void GpyCamera::FreeGPYDll() {
  if (!entries_.module) return;
  HMODULE module = entries_.module;
  entries_ = GpyEntryPoints();
  FreeLibrary(module);
  VLOG("释放动态库成功");
}

int GpyCamera::InitTPRFormats() {
  formats = TprFormatTable();
  return 0;
}

// Makes `type` the loaded library, reloading only when it differs from nCamType. nCamType changes
// only after a successful load; on failure the flag is cleared, so later operations return early.
bool GpyCamera::SwitchLibrary(int type, const char* caller) {
  if (type == nCamType) {
    VLOG("%s, type = nCamType is:[%d]", caller, type);
    return true;
  }
  // The running preview must not tick into the library being replaced.
  ReleaseOpenCamera();
  FreeGPYDll();
  if (LoadGPYDll(type) != 0) {
    bLoadDllFlag = 0;
    VLOG("%s, bLoadDllFlag is false, type is:[%d]", caller, type);
    return false;
  }
  bLoadDllFlag = 1;
  nCamType = type;
  VLOG("%s, bLoadDllFlag is true, type is:[%d]", caller, type);
  return true;
}

// Reads deviceCount, so ListDevices must have run on the current library. The loop goes on after a
// match so that each device name reaches the log.
bool GpyCamera::HasDocumentScanner() {
  bool found = false;
  for (int i = 0; i < deviceCount; ++i) {
    const char* name = entries_.GetDeviceName(i);
    VLOG("dev name is:[%s]", name ? name : "");
    if (name && std::strcmp(name, kDocumentScanner) == 0) found = true;
  }
  return found;
}

int GpyCamera::CheckTPRCam(int type) {
  if (!bLoadDllFlag) {
    VLOG("CheckTPRCam, bLoadDllFlag is false");
    return -1;
  }
  if (!SwitchLibrary(type, "CheckTPRCam")) return -1;
  deviceCount = entries_.ListDevices();
  VLOG("dev_count is:%d", deviceCount);
  if (deviceCount <= 0) return -1;
  // The name check comes first so the devices are logged for each type, though only type 3 is
  // refused without a match.
  if (!HasDocumentScanner() && type == 3) {
    VLOG("not Q835");
    return -1;
  }
  return 0;
}

// Gives 1 when the camera is open, 0 when there is no device, the resolution number is out of
// range or the library refuses, and -1 when the library is unavailable or type 3 finds no document
// scanner.
int GpyCamera::OpenTPRCamera(int type, int cameraNum, int resolutionNum) {
  if (!bLoadDllFlag) {
    VLOG("OpenTPRCamera, bLoadDllFlag is false");
    return -1;
  }
  VLOG("types:[%d]", type);
  VLOG("nCamType:[%d]", nCamType);
  if (!SwitchLibrary(type, "OpenTPRCamera")) return -1;
  g_rotateAngle = 0;
  deviceIndex = cameraNum;
  deviceCount = entries_.ListDevices();
  if (deviceCount <= 0) {
    VLOG("dev_count:[%d]", deviceCount);
    return 0;
  }
  if (!HasDocumentScanner() && type == 3) {
    VLOG("not Q835");
    return -1;
  }
  if (formats.empty()) InitTPRFormats();
  // Numbers outside the table open nothing (the caller answers -4).
  if (resolutionNum < 0 || static_cast<size_t>(resolutionNum) >= formats.size()) {
    VLOG("resolution number %d is outside the format table", resolutionNum);
    return 0;
  }
  lastResult = entries_.OpenCamera(cameraNum, &formats[resolutionNum]);
  if (lastResult != 1) {
    VLOG("kavOpenDevice failed");
    return 0;
  }
  Invalidate();
  // A nonzero timerId doubles as the mark of an open camera, which ReleaseOpenCamera tests before
  // closing anything.
  if (dialog_ && dialog_->m_hWnd) timerId = SetTimer(dialog_->m_hWnd, kPreviewTimer, kPreviewMs, nullptr);
  if (!timerId) timerId = kPreviewTimer;  // a dialog without a window still counts as open
  return 1;
}

int GpyCamera::CloseTPRCamera() {
  if (bLoadDllFlag) entries_.CloseCamera();
  if (timerId && dialog_ && dialog_->m_hWnd) KillTimer(dialog_->m_hWnd, timerId);
  timerId = 0;
  Invalidate();
  return 1;
}

// Moves to the first other device that opens, going by the count of the last listing. With devices
// 0, 1, 2 and deviceIndex 1, it tries 0 and then 2; with a single device it gives -1.
int GpyCamera::ChangeTPRCamera() {
  if (!bLoadDllFlag) return -1;
  entries_.CloseCamera();
  if (formats.empty()) InitTPRFormats();
  for (int i = 0; i < deviceCount; ++i) {
    if (i == deviceIndex) continue;
    lastResult = entries_.OpenCamera(i, &formats[7]);
    if (lastResult == 1) {
      deviceIndex = i;
      return 1;
    }
  }
  return -1;
}

// Type 1 steps down 0, 270, 180, 90, 0 and type 2 steps up 0, 90, 180, 270, 0, so the library
// never gets a negative angle or 360.
void GpyCamera::RotateTPRCamera(int type) {
  int angle = 0;
  if (type == 1) {
    g_rotateAngle = g_rotateAngle == 0 ? 270 : g_rotateAngle - 90;
    angle = g_rotateAngle;
  } else if (type == 2) {
    g_rotateAngle = g_rotateAngle == 270 ? 0 : g_rotateAngle + 90;
    angle = g_rotateAngle;
  }
  if (bLoadDllFlag) entries_.SetRotate(angle);
  // A rectangle marked on the picture before the turn would not fit the turned picture.
  cropRect = RECT{};
  Invalidate();
}

// Type 1 turns on the library's deskew; type 2 turns it off and applies the marked rectangle,
// unless its width is zero. The mode is remembered even without a library.
int GpyCamera::SetTPRDeskew(int type) {
  deskewMode = (type == 1 || type == 2) ? type : 0;
  if (!bLoadDllFlag) return 1;
  entries_.SetPicDeskew(type == 1 ? 1 : 0);
  if (type == 2 && cropRect.right - cropRect.left != 0) ApplyCropRect();
  return 1;
}

int GpyCamera::TakeTPRPic(const char* path) {
  if (!bLoadDllFlag) return -1;
  lastResult = entries_.SaveImage(path);
  return lastResult;
}

void GpyCamera::SetTPRColorMode(int mode) {
  if (bLoadDllFlag) entries_.SetColorMode(mode);
}

void GpyCamera::ApplyCropRect() {
  if (!bLoadDllFlag) return;
  // cropRect is relative to the picture as painted in imageRect, so it is scaled to the camera's
  // frame size before the library gets it.
  FrameCrop c;
  // Nothing painted yet: there is no scale to apply the rectangle with.
  if (!ScaleCropToFrame(cropRect, imageRect, entries_.GetWidth(), entries_.GetHeight(), &c)) return;
  entries_.SetManualCropRect(c.x, c.y, c.width, c.height);
}

// Returns at once when no camera is marked open. The timer is stopped before the camera closes, so
// SwitchLibrary and the destructor can free the library next.
void GpyCamera::ReleaseOpenCamera() {
  if (!timerId) return;
  if (dialog_ && dialog_->m_hWnd) KillTimer(dialog_->m_hWnd, timerId);
  timerId = 0;
  // A camera left streaming would run the library's threads in unloaded code.
  if (bLoadDllFlag && entries_.CloseCamera) entries_.CloseCamera();
}

void GpyCamera::Invalidate() {
  if (dialog_ && dialog_->m_hWnd) InvalidateRect(dialog_->m_hWnd, nullptr, TRUE);
}

}  // namespace velmora

// The standard camera interface as the control uses it for camera types
// 1, 3 and 4: vistrel.dll loaded from the module folder, camera3\ or
// camera4\, its fifteen entry points bound by name, the video-format table,
// and the operations that open, check, close, switch, turn, deskew and
// capture. The child dialog owns one GpyCamera; its preview timer and crop
// rectangle (video_preview.h) work on the same state.
#pragma once

#include <w32/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class CMyVideo;

// The interface's video-format record: a NUL-padded name, width, height.
struct FormatInfo {
  char name[16];
  int32_t width;
  int32_t height;
};
static_assert(sizeof(FormatInfo) == 24, "FormatInfo is 24 bytes");

// The fifteen functions, bound in this order; all must be present although
// GetSupportedFormats and SaveToPDF are never called.
struct GpyEntryPoints {
  using ListDevicesFn = int(WINAPI*)();
  using GetDeviceNameFn = const char*(WINAPI*)(int);
  using GetSupportedFormatsFn = int(WINAPI*)(int, FormatInfo*);
  using OpenCameraFn = int(WINAPI*)(int, const FormatInfo*);
  using IntFn = int(WINAPI*)();
  using GetPreviewImageFn = int(WINAPI*)(unsigned char*, int);
  using IntArgFn = int(WINAPI*)(int);
  using SetManualCropRectFn = int(WINAPI*)(int, int, int, int);
  using SaveImageFn = int(WINAPI*)(const char*);
  using SaveToPDFFn = int(WINAPI*)(const char*, int, const char (*)[260]);

  HMODULE module = nullptr;
  ListDevicesFn ListDevices = nullptr;
  GetDeviceNameFn GetDeviceName = nullptr;
  GetSupportedFormatsFn GetSupportedFormats = nullptr;
  OpenCameraFn OpenCamera = nullptr;
  IntFn CloseCamera = nullptr;
  IntFn GetSize = nullptr;
  IntFn GetHeight = nullptr;
  IntFn GetWidth = nullptr;
  GetPreviewImageFn GetPreviewImage = nullptr;
  IntArgFn SetColorMode = nullptr;
  IntArgFn SetRotate = nullptr;
  IntArgFn SetPicDeskew = nullptr;
  SetManualCropRectFn SetManualCropRect = nullptr;
  SaveImageFn SaveImage = nullptr;
  SaveToPDFFn SaveToPDF = nullptr;
};

// The loader and camera state of one child dialog. Every operation that
// calls into the library first looks at bLoadDllFlag, so nothing calls a
// freed or half-bound library.
class GpyCamera {
 public:
  explicit GpyCamera(CMyVideo* dialog = nullptr) : dialog_(dialog) {}
  ~GpyCamera();
  GpyCamera(const GpyCamera&) = delete;
  GpyCamera& operator=(const GpyCamera&) = delete;

  // The constructor's load of the module folder's library (type 1);
  // bLoadDllFlag tells whether it worked.
  void LoadAtStart();

  // 0 loaded and bound; -1 otherwise (the table is then cleared).
  int LoadGPYDll(int type);
  void FreeGPYDll();
  // Fills the format table; 0.
  int InitTPRFormats();
  // 0 a usable camera of the type is present; -1 otherwise.
  int CheckTPRCam(int type);
  // 1 opened (the preview timer runs); 0 or -1 otherwise.
  int OpenTPRCamera(int type, int cameraNum, int resolutionNum);
  // 1.
  int CloseTPRCamera();
  // 1 switched to another device; -1 when none opened (camera closed).
  int ChangeTPRCamera();
  // 1 left, 2 right; any other type sets 0 and keeps the stored angle.
  void RotateTPRCamera(int type);
  // 0 off, 1 automatic deskew, 2 manual crop; 1.
  int SetTPRDeskew(int type);
  // SaveImage's result (1 success); -1 without a bound library.
  int TakeTPRPic(const char* path);
  void SetTPRColorMode(int mode);

  // The crop rectangle in frame pixels, handed to SetManualCropRect.
  void ApplyCropRect();
  // True while a camera opened by OpenTPRCamera has not been closed.
  bool Open() const { return timerId != 0; }
  const GpyEntryPoints& Entries() const { return entries_; }

  // Fields of the dialog's camera state.
  int deviceIndex = 0;
  RECT cropRect{};
  RECT imageRect{};
  int deskewMode = 0;
  UINT_PTR timerId = 0;
  int deviceCount = 0;
  std::vector<FormatInfo> formats;
  int lastResult = 0;
  POINT dragOrigin{};
  int bLoadDllFlag = 0;
  int nCamType = 1;
  std::vector<unsigned char> frame;  // kept between preview ticks

 private:
  // The library switch that opens CheckTPRCam and OpenTPRCamera; false
  // when the library of `type` could not be bound.
  bool SwitchLibrary(int type, const char* caller);
  // True when a device is named "Document Scanner" (every name logged).
  bool HasDocumentScanner();
  void Invalidate();
  // Stops the preview timer and closes the camera it shows, before the
  // library goes.
  void ReleaseOpenCamera();

  CMyVideo* dialog_;
  GpyEntryPoints entries_;
};

// The stored rotation angle of families 1 and 2 (degrees 0, 90, 180, 270).
extern int g_rotateAngle;

// The format table's entries, in the order resolution numbers index.
const std::vector<FormatInfo>& TprFormatTable();
// The library's path for a camera type: module folder + vistrel.dll,
// camera3\vistrel.dll or camera4\vistrel.dll; empty for other types.
std::wstring GpyLibraryPath(const std::wstring& moduleFolder, int type);

}  // namespace velmora

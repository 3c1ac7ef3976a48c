// The standard camera interface: fifteen functions through which a caller
// drives a camera without knowing whose library it loaded (the file name is
// always vistrel). This is the camera library's own build of it.
//
// Functions without a device argument work on the current camera: the one
// the last successful OpenCamera opened (camera 0 before any). 8-bit paths
// are UTF-8. A preview frame is 24-bit blue-green-red, rows from the bottom
// row up, no padding: GetSize() bytes.
#pragma once

#include <w32/types.h>

#include <cstdint>

// The interface's video-format record.
struct FormatInfo {
  char name[16];  // NUL-padded 8-bit text: "MJPG" in this library
  int32_t width;
  int32_t height;
};
static_assert(sizeof(FormatInfo) == 24, "FormatInfo is 24 bytes");

// Room for one path of SaveToPDF's list, terminator included.
#define VISTREL_PATH_SLOT 260

extern "C" {

// Initialises the library on first use; the number of cameras found.
W32_EXPORT int WINAPI ListDevices();
// "文档设备" (0), "人像设备" (1) or "未知设备" in GBK; valid until the next call.
W32_EXPORT const char* WINAPI GetDeviceName(int index);
// The number of capture sizes of camera `index`, largest first; with an
// array of that many records also fills them. -1 on an internal failure.
W32_EXPORT int WINAPI GetSupportedFormats(int index, FormatInfo* items);
// Opens camera `index` at the format's size (null: the camera's default)
// with a hidden preview; 1 when it runs and is the current camera.
W32_EXPORT int WINAPI OpenCamera(int index, const FormatInfo* format);
// Stops every camera and releases the library's session; always 1.
W32_EXPORT int WINAPI CloseCamera();
W32_EXPORT int WINAPI GetSize();    // GetWidth() * GetHeight() * 3
W32_EXPORT int WINAPI GetWidth();   // 0 when no camera is open
W32_EXPORT int WINAPI GetHeight();
// The newest preview frame into `buffer` (GetSize() bytes); `reserved` is
// not used. 0 when there is none.
W32_EXPORT int WINAPI GetPreviewImage(unsigned char* buffer, int reserved);
// 0 colour, 1 grey, 2 black-and-white, 3 colour enhanced; 0 for another
// mode (nothing changes).
W32_EXPORT int WINAPI SetColorMode(int mode);
// 0, 90, 180 or 270 degrees clockwise for preview and captures.
W32_EXPORT int WINAPI SetRotate(int degrees);
// Not offered by this library: always 0, nothing changes.
W32_EXPORT int WINAPI SetPicDeskew(int on);
// A crop rectangle in frame pixels for the captures; all zero switches
// cropping off.
W32_EXPORT int WINAPI SetManualCropRect(int x, int y, int width, int height);
// Captures the current camera's frame to `path` (bmp, jpg, png, tif ...).
W32_EXPORT int WINAPI SaveImage(const char* path);
// A PDF at `pdfPath` with one page per image file, in order.
W32_EXPORT int WINAPI SaveToPDF(const char* pdfPath, int count, const char files[][VISTREL_PATH_SLOT]);

}  // extern "C"

// The same under decorated names, for callers of the Windows build.
W32_EXPORT const char* GetDeviceNameEx(int index);
W32_EXPORT int GetSizeEx();
W32_EXPORT int GetHeightEx();
W32_EXPORT int GetWidthEx();
W32_EXPORT int SaveImageEx(const char* path);
W32_EXPORT int SetColorModeEx(int mode);
W32_EXPORT int SetRotateEx(int degrees);

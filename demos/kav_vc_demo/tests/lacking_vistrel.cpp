// A camera library with fourteen of the interface's fifteen functions:
// SaveToPDF is missing.
#include <vistrel.h>

extern "C" {
// C linkage keeps each exported name unmangled, so a lookup by its plain name can find it. The
// bodies are fixed return values: the load case for a library without SaveToPDF expects -1 from
// binding and calls no camera function afterwards.
W32_EXPORT int WINAPI ListDevices() { return 1; }
W32_EXPORT const char* WINAPI GetDeviceName(int) { return "x"; }
W32_EXPORT int WINAPI GetSupportedFormats(int, FormatInfo*) { return 0; }
W32_EXPORT int WINAPI OpenCamera(int, const FormatInfo*) { return 0; }
W32_EXPORT int WINAPI CloseCamera() { return 1; }
W32_EXPORT int WINAPI GetSize() { return 0; }
W32_EXPORT int WINAPI GetWidth() { return 0; }
W32_EXPORT int WINAPI GetHeight() { return 0; }
W32_EXPORT int WINAPI GetPreviewImage(unsigned char*, int) { return 0; }
W32_EXPORT int WINAPI SetColorMode(int) { return 1; }
W32_EXPORT int WINAPI SetRotate(int) { return 1; }
W32_EXPORT int WINAPI SetPicDeskew(int) { return 0; }
W32_EXPORT int WINAPI SetManualCropRect(int, int, int, int) { return 1; }
W32_EXPORT int WINAPI SaveImage(const char*) { return 0; }
}

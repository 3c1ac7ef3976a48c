// Exports kept for callers of the Windows build that have no effect: no log
// line, no error recorded, nothing written.
#include "MVCameraInterface.h"

int WINAPI M_ExtractInformation(const wchar_t*, const wchar_t*, wchar_t*) { return 0; }

int WINAPI M_GetDeviceSerialNumber(wchar_t*) { return 1; }

int WINAPI M_GetDeviceProperty(int, int, int, int&) { return 1; }

int WINAPI M_MergeImages(const wchar_t*, const wchar_t*, const wchar_t*, int) { return 1; }

int WINAPI M_AddWaterMark(int, const wchar_t*, bool) { return 1; }

int WINAPI M_GetCodeString(int, wchar_t*, wchar_t*) { return 1; }

int WINAPI M_OCRToFile(const wchar_t*, const wchar_t*) { return 0; }

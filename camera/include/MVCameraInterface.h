// The camera library's own API: the M_ exports.
//
// Every export answers 1 for success and 0 for failure unless its comment
// says otherwise; a failure keeps its code and text for M_GetLastError.
// Paths and texts are wide. Device numbers: 0 document camera, 1 portrait
// camera, 2 third camera, 3 the document camera with the portrait camera in
// its sub-image box.
//
// Exports that the Windows build has under plain names are extern "C"; the
// ones it has only under decorated names are C++ functions here and are
// bound by their mangled names.
#pragma once

#include <w32/types.h>

// Room M_GetLastError needs in the caller's buffer, terminator included:
// the last error text never holds more.
#define MVCAM_LAST_ERROR_CAPACITY 512

extern "C" {

// Copies the last error text with its terminator into `text` (at most
// MVCAM_LAST_ERROR_CAPACITY characters) and its code into `code` (when not
// null). Empty text and code 0 before any failure. 0 for a null text.
W32_EXPORT int WINAPI M_GetLastError(wchar_t* text, int* code);

}  // extern "C"

// Present for callers of the Windows build; they do nothing.
W32_EXPORT int WINAPI M_ExtractInformation(const wchar_t* source, const wchar_t* key, wchar_t* value);  // 0
W32_EXPORT int WINAPI M_GetDeviceSerialNumber(wchar_t* serial);  // 1, serial untouched
W32_EXPORT int WINAPI M_GetDeviceProperty(int device, int property, int kind, int& value);  // 1
W32_EXPORT int WINAPI M_MergeImages(const wchar_t* first, const wchar_t* second, const wchar_t* output,
                                    int layout);  // 1
W32_EXPORT int WINAPI M_AddWaterMark(int device, const wchar_t* text, bool show);  // 1
W32_EXPORT int WINAPI M_GetCodeString(int index, wchar_t* type, wchar_t* text);  // 1
W32_EXPORT int WINAPI M_OCRToFile(const wchar_t* image, const wchar_t* output);  // 0

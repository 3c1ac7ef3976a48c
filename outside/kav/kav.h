// The outside device library's entry points (stdcall on Windows, plain
// here), as the device build of vistrel and the COM camera control call
// them. Device numbers are the capture layer's input indexes.
#pragma once

#include "vistrel.h"  // FormatInfo, VISTREL_PATH_SLOT

extern "C" {

const char* kavSDKVersion();
int kavListDevices();
const char* kavGetDeviceName(int device);  // null for an unknown device
// One record per format of the device ("YUY2", "MJPG", "RGB24"); with no
// array only counts. -1 for an unknown device.
int kavGetSupportedFormats(int device, FormatInfo* items);
// 1 when the device runs at the format (null: its first one), else 0.
int kavOpenDevice(int device, const FormatInfo* format);
int kavCloseDevice(int device);  // 1 when it was open
int kavGetSize(int device);      // bytes of the newest frame, 0 without one
int kavGetWidth(int device);
int kavGetHeight(int device);
// The newest frame (24-bit bottom-up BGR) into buffer; 1 copied, 0 none.
int kavGetPreviewImage(int device, unsigned char* buffer, int flag);
int kavSetColorMode(int device, int mode);  // 0 colour, 1 grey, 2 black and white (saved files)
int kavSetRotate(int device, int degrees);  // 0, 90, 180, 270 clockwise; 1 set, 0 refused
int kavSetRotateCrop(int device, int on);
// Ordinal 30: the rectangle saved files are cut to (all 0: not cut).
int kavSetCropRect(int device, int x, int y, int width, int height);
// JPEG or BMP by extension; quality 0 means 75. 1 written, 0 not.
int kavSaveImage(int device, const char* path, int quality);
int kavSaveToPDF(const char* pdfPath, int count, const char files[][VISTREL_PATH_SLOT]);
int kavOpenPropertyPage(int device);
// The first barcode or QR code text of a picture file into text (2048
// bytes); non-zero when one was found.
int kavQRScan(const char* path, char* text);

}  // extern "C"

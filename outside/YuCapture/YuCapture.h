// The outside capture library's entry points (cdecl), as the capture build
// of vistrel calls them. Device numbers are the capture layer's input
// indexes; results are 0 for success unless stated.
#pragma once

extern "C" {

// Called for each preview frame on the library's thread: 24-bit bottom-up
// BGR pixels, valid for the call only. Answers 1.
typedef int (*YuFrameFunction)(unsigned char* frame, int width, int height, int size);

int camInitCameraLib();
int camUnInitCameraLib();
int camGetDevCount(int* count);
const char* camGetDevName(int device);  // null for an unknown device
int camGetMediaTypeCount(int device, int* count);
const char* camGetMediaTypeName(int device, int mediaType);  // "YUY2", "MJPG", "RGB24"; null when unknown
int camGetResolutionCount(int device, int mediaType, int* count);
int camGetResolution(int device, int mediaType, int index, int* width, int* height);
// format: 1 for YUY2, 0 for another type (MJPG first); 0 x 0 the first size.
int camOpenDev(int device, int format, int width, int height);
int camCloseDev(int device);
int camRegCallBackPreviewImage(int device, YuFrameFunction function);
// 0 none, 3 for 90 degrees, 2 for 180, 1 for 270 (captured files).
int camSetImageRotateMode(int device, int mode);
int camSetImageColorStyle(int device, int style);  // 0 colour, 1 grey, 2 black and white
int camSetImageAutoCrop(int device, int on);
int camSetImageCusCropRect(int device, int left, int top, int right, int bottom);
int camCaptureImageFile(int device, const char* path);  // JPEG or BMP by extension
int camCutImage(const char* path, int left, int top, int right, int bottom);
// code: quarter turns clockwise (0-3) of a bottom-up frame into destination.
int camRotateBuff(unsigned char* source, int width, int height, int size, int code, unsigned char* destination);
int camAddFileToPDFList(const char* path);
int camCombinePDF(const char* pdfPath, int quality);

}  // extern "C"

// The source argument of the Base64 and barcode exports: the path of a
// picture file, or a device number whose current frame is first captured
// (as M_CaptureImage does) into a new temporary JPEG picture.
#pragma once

#include <string>

namespace mvcam {

class CMVCameraInterfacePrivate;

// One or more decimal digits and nothing else: the empty text is no
// device.
bool IsDeviceNumber(const wchar_t* text);

// 0 with `path` set to the file to read (the source itself, or the new
// picture "<TEMP>\MVTemp\<kind><time>_<process>_<n>.jpg"); otherwise the
// capture's code.
int ResolvePictureSource(CMVCameraInterfacePrivate& session, const wchar_t* source, const wchar_t* kind,
                         std::wstring* path);

}  // namespace mvcam

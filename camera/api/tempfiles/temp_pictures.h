// The pictures the library captures for its own use (Base64, barcode and
// face exports) under "<TEMP>\MVTemp". Each name carries the local time of
// the capture, then the process id and a counter, so that no two captures
// share a file, on any thread or in any process:
//   "<TEMP>\MVTemp\Base64Tmp20240501093012_4711_3.jpg"
#pragma once

#include <string>

namespace mvcam {

// "<TEMP>\MVTemp", from the environment variable TEMP.
std::wstring TempPictureFolder();
// A new name for a picture of `kind` ("Base64Tmp", "BarcodeTmp").
std::wstring NewTempPicturePath(const wchar_t* kind);
// Deletes the pictures this process left in the folder (Base64Tmp,
// BarcodeTmp and FaceTmp names with its process id); other files, other
// processes' pictures, subfolders and the folder itself stay. Nothing
// happens when the folder does not exist. Returns how many went.
int CleanUpTempPictures();

}  // namespace mvcam

// Small JPEGs with a chosen resolution, and reading it back (FreeImage).
#pragma once

#include <string>

namespace velmora {

void WriteJpegWithDpm(const std::string& hostPath, unsigned dpmX, unsigned dpmY);
// -1 each when the file does not load.
void ReadDpm(const std::string& hostPath, int* dpmX, int* dpmY);
// Bits per pixel of a picture in any format FreeImage reads; -1 when it
// does not load.
int ReadBitsPerPixel(const std::string& hostPath);

}  // namespace velmora

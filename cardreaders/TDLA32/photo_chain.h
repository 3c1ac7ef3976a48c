// The photo steps of the ID card readers: the outside decoder, the bitmap
// file, and the JPEG chain (bitmap, JPEG through BToJ, Base64 text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tdla32 {

constexpr size_t kPhotoTextSize = 6000;  // the caller's buffer and the read buffer

// The decoded bitmap file image (38862 bytes) of a photo block, through
// "UnPack.dll" loaded by full path from this library's folder; empty when
// the decoder or its Unpack is missing.
std::vector<uint8_t> DecodePhoto(const uint8_t* photoBlock);

// Writes the bitmap to `path` (a caller's path, '/' taken as '\'); a file
// that cannot be created is skipped silently.
void WriteBitmapFile(const std::string& path, const std::vector<uint8_t>& bitmap);

enum class ChainResult { kDone, kConversionFailed, kNotJpeg };

// The JPEG chain in a private folder of its own (mode 0700, under the
// temporary folder), whose files are all deleted on every outcome. A
// bitmap that is empty (no decoder) leaves no bitmap file, so the
// conversion fails. On kDone the Base64 text of the JPEG (shorter than
// 6000 characters, beginning "/9j/") is copied into photoText when given.
// A text of 6000 characters or more is refused as kNotJpeg.
ChainResult RunJpegChain(const std::vector<uint8_t>& bitmap, char* photoText);

}  // namespace tdla32

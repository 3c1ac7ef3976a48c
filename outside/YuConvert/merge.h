// The two merges of the YuConvert stand-in, over host paths.
#pragma once

#include <string>
#include <vector>

namespace yuconvert {

// One page per picture; JPEG files kept as they are, others encoded as
// JPEG of `quality`. False when a picture or the file fails.
bool MergeToPdf(const std::vector<std::string>& pictures, const std::string& pdf, int quality);

// TIFF compressions by the type SetTifCodeOption takes.
enum class TiffCodec { kNone, kLzw, kJpeg, kDeflate, kGroup4, kPackBits };
TiffCodec CodecOfType(int type);

// One page per picture, in a multi-page TIFF.
bool MergeToTiff(const std::vector<std::string>& pictures, const std::string& tiff, TiffCodec codec, int quality);

}  // namespace yuconvert

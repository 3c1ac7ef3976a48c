// The file formats behind w32::Image. Each decoder fills a null picture from
// a whole file held in memory; each encoder appends a whole file to `out`.
#pragma once

#include <w32/imaging.h>

#include <cstdint>
#include <vector>

namespace w32::imaging {

HRESULT DecodeBmp(const uint8_t* data, size_t size, Image& out);
HRESULT EncodeBmp(const Image& image, std::vector<uint8_t>& out);

HRESULT DecodeJpeg(const uint8_t* data, size_t size, Image& out);
HRESULT EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out);

HRESULT DecodePng(const uint8_t* data, size_t size, Image& out);
HRESULT EncodePng(const Image& image, std::vector<uint8_t>& out);

HRESULT DecodeTiff(const uint8_t* data, size_t size, Image& out);
HRESULT EncodeTiff(const Image& image, std::vector<uint8_t>& out);

HRESULT DecodeGif(const uint8_t* data, size_t size, Image& out);
HRESULT EncodeGif(const Image& image, std::vector<uint8_t>& out);

// Largest picture the decoders accept: the pixel block of a DIB must stay
// below 2 GiB, as on Windows.
bool FitsDib(int64_t width, int64_t height, int bpp);

// What a decoder may allocate for a picture from outside: a DIB that fits,
// of at most 100 million pixels (W32_MAX_IMAGE_PIXELS, read once, sets
// another limit), so a few bytes declaring a huge picture fail at once.
bool FitsDecodeLimit(int64_t width, int64_t height, int bpp);

}  // namespace w32::imaging

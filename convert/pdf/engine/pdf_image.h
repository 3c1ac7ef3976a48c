// What the converter asks of a page's image objects: the dictionary facets
// that decide whether the stream can be stored as it is, its raw bytes, and
// its pixels decoded into engine bitmaps with the mask apart.
// No poppler type appears here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/engine/pdf_bitmap.h"
#include "pdf/engine/pdf_page.h"

namespace pdf_engine {

// The image stream's object number, the key images are shared by; 0 for
// an inline image (which has none).
int ImageStreamNumber(const Image& image);
// /ImageMask true: a stencil painted in the fill colour.
inline bool ImageIsStencil(const Image& image) { return image.is_mask(); }
// True when the dictionary has the entry (inline abbreviations too):
// "Mask", "SMask", "Decode", "Filter", "ColorSpace", "ImageMask" ...
bool ImageHasEntry(const Image& image, const char* key);
// The entry when it is a single name (not an array); empty otherwise.
// Inline abbreviations of names are spelled out ("DCT" -> "DCTDecode").
std::string ImageSingleName(const Image& image, const char* key);
// The fill colour a stencil is painted in, 0xRRGGBB; 0 when the object
// has none that maps to RGB.
uint32_t ImageFillColor(const PageObject& object);

// The stream's bytes as stored, filters not applied (an inline image: its
// bytes between ID and EI). False when they cannot be read or exceed limit.
bool ReadImageRawBytes(const Image& image, std::string* out,
                       size_t limit = size_t{1} << 30);

// A decoded image. The bitmap is 1-bit mask (stencil), 1- or 8-bit with a
// palette, or RGB; the mask is a 1-bit mask (/Mask stream or colour key)
// or an 8-bit mask (/SMask) of its own size.
struct DecodedImage {
  std::unique_ptr<Bitmap> bitmap;
  std::unique_ptr<Bitmap> mask;
  int64_t matte = -1;  // the soft mask's /Matte as 0xRRGGBB, -1 for none
};

// True when the image or its mask is JBIG2 or JPX coded: those decode the
// mask in a step of its own.
bool ImageMaskInSeparateStep(const Image& image);
// Decodes the pixels with the resources the image was painted with (the
// owning form's, for an image inside a form); with_mask also loads the
// mask. False, with a line in the trace, when the image cannot be decoded
// or is above kMaxBitmapPixels. A colour-key /Mask is always applied here.
bool DecodeImage(const Image& image, DecodedImage* out, bool with_mask);
// Loads the /SMask or /Mask stream into out->mask (and out->matte). True
// when there is none or it loaded; false when it is present but unusable.
bool DecodeImageMask(const Image& image, DecodedImage* out);
// Both steps in their order: the image with its mask, a JBIG2 or JPX coded
// one taking the mask apart. An unusable mask is left out (the image is
// shown unmasked); false when the image itself cannot be decoded.
bool DecodeImageWithMask(const Image& image, DecodedImage* out);

}  // namespace pdf_engine

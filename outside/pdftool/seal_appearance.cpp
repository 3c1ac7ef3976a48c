/*
 * Turns the first appearance image into PDF objects: an image XObject, an optional soft mask and a
 * form that scales the image to the requested box. The leading bytes choose the reader; JPEG data
 * is embedded as it came, while PNG data is decoded into separate colour and alpha samples. The
 * mask is added to the xref before the image, and the image before the form, because each is
 * referred to by the next. Stream bytes stay in the caller's store, since the streams only point
 * at them.
 */
#include "seal_appearance.h"

#include <Object.h>
#include <Array.h>
#include <Dict.h>
#include <Stream.h>
#include <XRef.h>

#include <png.h>

#include <cstdio>
#include <vector>

namespace pdftool {
namespace {

// Common result of both readers. The default colour space fits PNG, which is always decoded to
// RGB; ReadJpeg overrides it.
struct Picture {
  int width = 0;
  int height = 0;
  const char* colourSpace = "DeviceRGB";
  std::string data;   // DCT bytes (jpeg) or raw RGB samples
  std::string alpha;  // raw alpha samples; empty when opaque
  bool jpeg = false;
};

// Size and components from a JPEG's start-of-frame marker.
bool ReadJpeg(const std::vector<unsigned char>& bytes, Picture* picture) {
  // Skips the two-byte start marker that the caller has checked.
  std::size_t at = 2;
  // The frame header is read up to at + 9, so that index must exist.
  while (at + 9 < bytes.size()) {
    if (bytes[at] != 0xff) return false;
    const unsigned char marker = bytes[at + 1];
    const std::size_t length = (bytes[at + 2] << 8) | bytes[at + 3];
    // The range c0 to cf holds the frame headers, except c4 (Huffman tables), c8 (reserved) and cc
    // (arithmetic conditioning), which carry no size.
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
      picture->height = (bytes[at + 5] << 8) | bytes[at + 6];
      picture->width = (bytes[at + 7] << 8) | bytes[at + 8];
      const int components = bytes[at + 9];
      if (components != 1 && components != 3 && components != 4) return false;
      picture->colourSpace = components == 1 ? "DeviceGray" : components == 3 ? "DeviceRGB" : "DeviceCMYK";
      // DCTDecode takes the complete JPEG file, so headers are kept with the scan data.
      picture->data.assign(bytes.begin(), bytes.end());
      picture->jpeg = true;
      return picture->width > 0 && picture->height > 0;
    }
    // The length counts its own two bytes but not the marker: a segment at 2 with length 16 leads
    // to 20.
    at += 2 + length;
  }
  return false;
}

bool ReadPng(const std::vector<unsigned char>& bytes, Picture* picture) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> rgba(PNG_IMAGE_SIZE(image));
  // A null background is enough because the requested format keeps alpha.
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  picture->width = static_cast<int>(image.width);
  picture->height = static_cast<int>(image.height);
  bool opaque = true;
  for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
    picture->data.append(reinterpret_cast<const char*>(&rgba[i]), 3);
    picture->alpha.push_back(static_cast<char>(rgba[i + 3]));
    opaque = opaque && rgba[i + 3] == 255;
  }
  // A fully opaque picture needs no mask, and empty alpha tells SealAppearance to leave SMask out.
  if (opaque) picture->alpha.clear();
  return picture->width > 0 && picture->height > 0;
}

// MemStream reads from the stored string without copying it. A deque keeps earlier elements in
// place as it grows; moving a short string would leave its stream pointing at old memory. Takes
// over dict.
Object StreamOf(XRef* xref, Dict* dict, const std::string& bytes, std::deque<std::string>* store) {
  // Empty input still gets one stored byte to point at, while Length stays 0.
  store->push_back(bytes.empty() ? std::string(1, '\0') : bytes);
  std::string& kept = store->back();
  dict->add("Length", Object(static_cast<int>(bytes.size())));
  (void)xref;
  return Object(static_cast<Stream*>(new MemStream(kept.data(), 0, bytes.size(), Object(dict))));
}

Dict* ImageDict(XRef* xref, int width, int height, const char* colourSpace) {
  Dict* dict = new Dict(xref);
  dict->add("Type", Object(objName, "XObject"));
  dict->add("Subtype", Object(objName, "Image"));
  dict->add("Width", Object(width));
  dict->add("Height", Object(height));
  dict->add("ColorSpace", Object(objName, colourSpace));
  dict->add("BitsPerComponent", Object(8));
  return dict;
}

}  // namespace

Object SealAppearance(XRef* xref, const PdfSignParams& params, double width, double height,
                      std::deque<std::string>* store) {
  // Each null return here means a widget without a picture, not a failed signing.
  if (params.appearanceImages.empty() || width <= 0 || height <= 0) return Object(objNull);
  const auto* image = dynamic_cast<const pdfsignature::ApperanceImage*>(params.appearanceImages[0].get());
  if (image == nullptr || image->Data().size() < 8) return Object(objNull);
  const std::vector<unsigned char>& bytes = image->Data();
  Picture picture;
  const bool read = bytes[0] == 0xff && bytes[1] == 0xd8 ? ReadJpeg(bytes, &picture) : ReadPng(bytes, &picture);
  if (!read) return Object(objNull);

  Dict* imageDict = ImageDict(xref, picture.width, picture.height, picture.colourSpace);
  if (picture.jpeg) imageDict->add("Filter", Object(objName, "DCTDecode"));
  if (!picture.alpha.empty()) {
    Object mask = StreamOf(xref, ImageDict(xref, picture.width, picture.height, "DeviceGray"), picture.alpha, store);
    imageDict->add("SMask", Object(xref->addIndirectObject(mask)));
  }
  const Ref imageRef = xref->addIndirectObject(StreamOf(xref, imageDict, picture.data, store));

  char content[160];
  // An image fills the unit square, so the matrix stretches it to width x height, without keeping
  // its proportions. The name /Seal must match the key in the XObject resources below.
  std::snprintf(content, sizeof(content), "q %.4f 0 0 %.4f 0 0 cm /Seal Do Q", width, height);
  Dict* form = new Dict(xref);
  form->add("Type", Object(objName, "XObject"));
  form->add("Subtype", Object(objName, "Form"));
  Array* box = new Array(xref);
  box->add(Object(0));
  box->add(Object(0));
  box->add(Object(width));
  box->add(Object(height));
  form->add("BBox", Object(box));
  Dict* xobjects = new Dict(xref);
  xobjects->add("Seal", Object(imageRef));
  Dict* resources = new Dict(xref);
  resources->add("XObject", Object(xobjects));
  form->add("Resources", Object(resources));
  return Object(xref->addIndirectObject(StreamOf(xref, form, content, store)));
}

}  // namespace pdftool

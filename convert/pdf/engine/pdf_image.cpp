// Image facets and decoding: poppler's filters and colour maps turn an
// image's samples into engine bitmaps; masks are decoded on their own.
#include "pdf/engine/pdf_image.h"

#include <Page.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {
namespace {

// Inline images may spell keys and names short.
const char* BriefKey(const std::string& key) {
  // Keys and names have separate tables because one letter can mean both: "I" is Interpolate as a
  // key but Indexed as a colour space.
  static const std::map<std::string, const char*> brief = {
      {"BitsPerComponent", "BPC"}, {"ColorSpace", "CS"}, {"Decode", "D"},
      {"DecodeParms", "DP"},       {"Filter", "F"},      {"Height", "H"},
      {"ImageMask", "IM"},         {"Interpolate", "I"}, {"Width", "W"},
  };
  auto it = brief.find(key);
  return it == brief.end() ? nullptr : it->second;
}

// Filter and colour-space names with inline abbreviations spelled out.
std::string FullName(const std::string& name) {
  static const std::map<std::string, std::string> spaces = {
      {"G", "DeviceGray"}, {"RGB", "DeviceRGB"}, {"CMYK", "DeviceCMYK"}, {"I", "Indexed"},
  };
  // Colour spaces are tried first; a name not found there is handed on as a filter name.
  auto it = spaces.find(name);
  return it == spaces.end() ? FullFilterName(name) : it->second;
}

Object Entry(const Object& dict, const char* key) {
  return ImageEntry(dict, key, BriefKey(key));
}

int IntOf(const Object& dict, const char* key) {
  Object value = Entry(dict, key);
  // A missing or non-numeric entry reads as 0, which callers take as unset: SizeAllowed refuses it
  // as a size, and a sample size of 0 is asked of the stream instead.
  return value.isNum() ? static_cast<int>(value.getNum()) : 0;
}

bool HasName(const Object& value, const char* name) {
  // /Filter may be one name or an array of them; a match at any place in the array counts.
  if (value.isName()) return FullName(value.getName()) == name;
  if (!value.isArray()) return false;
  for (int i = 0; i < value.arrayGetLength(); ++i) {
    Object item = value.arrayGet(i);
    if (item.isName() && FullName(item.getName()) == name) return true;
  }
  return false;
}

bool SizeAllowed(int width, int height, const char* what) {
  if (width <= 0 || height <= 0) {
    Trace(std::string(what) + " without a usable size: skipped");
    return false;
  }
  // Widened before multiplying, since 70000 x 70000 would already overflow an int.
  if (static_cast<int64_t>(width) * height > kMaxBitmapPixels) {
    Trace(std::string(what) + " of " + std::to_string(width) + "x" +
          std::to_string(height) + " pixels is too large: skipped");
    return false;
  }
  return true;
}

// A decoded stream for the image's samples, kept alive as long as the
// holder. An image XObject reads its own stream from the start; an inline
// image gets its filters over its bytes.
Stream* OpenSamples(const Image& image, Object* holder) {
  const Image::Impl& impl = image.impl();
  Stream* str = nullptr;
  if (impl.stream.isStream()) {
    // This stream belongs to the image, so holder stays empty and the caller must not free it.
    str = impl.stream.getStream();
  } else {
    if (!impl.dict.isDict()) return nullptr;
    // MemStream reads inline_data in place without copying it, so the image has to outlive the
    // samples.
    auto* mem = new MemStream(impl.inline_data.data(), 0,
                              static_cast<Goffset>(impl.inline_data.size()),
                              impl.dict.copy());
    // The outermost filter owns the streams beneath it, so handing that one to holder frees the
    // whole chain.
    str = mem->addFilters(impl.dict.getDict());
    *holder = Object(str);
  }
  // Rewinding here lets the same image be opened again, as DecodeImageMask does after DecodeImage.
  if (str) str->reset();
  return str;
}

GfxColorSpace* DeviceSpace(StreamColorSpaceMode mode) {
  switch (mode) {
    case streamCSDeviceGray:
      return new GfxDeviceGrayColorSpace();
    case streamCSDeviceRGB:
      return new GfxDeviceRGBColorSpace();
    case streamCSDeviceCMYK:
      return new GfxDeviceCMYKColorSpace();
    default:
      // Null tells the caller that the data named no device space; otherwise the caller owns the
      // result.
      return nullptr;
  }
}

// The image's colour space resolved in its resources; a JPX image without
// one takes what its own data says. bits may be filled from the data too.
std::unique_ptr<GfxColorSpace> ImageSpace(const Image& image, Stream* str,
                                          int* bits) {
  const Image::Impl& impl = image.impl();
  GfxResources* res = impl.scope ? impl.scope->resources.get() : nullptr;
  Object cs = Entry(impl.dict, "ColorSpace");
  // The data is also asked when just the sample size is missing. Whatever the dictionary states
  // wins over it.
  if (cs.isNull() || *bits == 0) {
    int data_bits = 0;
    StreamColorSpaceMode mode = streamCSNone;
    str->getImageParams(&data_bits, &mode);
    if (*bits == 0) *bits = data_bits;
    if (cs.isNull()) return std::unique_ptr<GfxColorSpace>(DeviceSpace(mode));
  }
  // A name is looked up in the resources first; one not defined there, such as a plain device
  // space, goes to the parser as it is.
  if (cs.isName() && res) {
    Object named = res->lookupColorSpace(cs.getName());
    if (!named.isNull()) cs = std::move(named);
  }
  // The parser wants a graphics state, so it gets a throwaway one on a unit page; nothing of the
  // real page state enters.
  PDFRectangle box(0, 0, 1, 1);
  GfxState state(72.0, 72.0, &box, 0, false);
  return std::unique_ptr<GfxColorSpace>(
      GfxColorSpace::parse(res, &cs, nullptr, &state));
}

uint32_t RgbWord(const GfxRGB& rgb) {
  // Full red, green 0x80 and no blue give 0xFF8000.
  return (static_cast<uint32_t>(colToByte(rgb.r)) << 16) |
         (static_cast<uint32_t>(colToByte(rgb.g)) << 8) | colToByte(rgb.b);
}

// A stencil (an image mask or a /Mask stream) as a 1-bit mask in which 1
// marks what is painted: sample 0 paints unless /Decode is [1 0].
std::unique_ptr<Bitmap> DecodeStencil(Stream* str, const Object& dict,
                                      int width, int height) {
  bool invert = false;
  Object decode = Entry(dict, "Decode");
  if (decode.isArray() && decode.arrayGetLength() >= 1) {
    Object first = decode.arrayGet(0);
    // The first entry is enough to tell [1 0] from the default [0 1].
    invert = first.isNum() && first.getNum() == 1;
  }
  auto bitmap = std::make_unique<Bitmap>();
  if (!bitmap->Create(width, height, kBitmapMask1)) return nullptr;
  ImageStream samples(str, width, 1, 1);
  samples.reset();
  for (int y = 0; y < height; ++y) {
    const unsigned char* line = samples.getLine();
    // Data that ends early is no failure: the remaining rows stay as Create left them.
    if (!line) break;
    uint8_t* row = bitmap->row(y);
    for (int x = 0; x < width; ++x) {
      // Sample 0 with the default decode gives true != false, painted; with [1 0] it is sample 1
      // that gives false != true.
      bool painted = (line[x] == 0) != invert;
      // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
      if (painted) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
  }
  samples.close();
  return bitmap;
}

// A /Mask array: pixels whose every sample lies in its range are not
// painted. Empty when the array does not fit the image.
std::vector<int> ColorKeyRanges(const Object& dict, int comps) {
  std::vector<int> ranges;
  Object mask = Entry(dict, "Mask");
  // Two bounds per component are needed, six for RGB; further entries are ignored.
  if (!mask.isArray() || mask.arrayGetLength() < 2 * comps) return ranges;
  for (int i = 0; i < 2 * comps; ++i) {
    Object item = mask.arrayGet(i);
    // One bad bound discards the whole key instead of leaving a component without a range.
    if (!item.isNum()) return {};
    ranges.push_back(static_cast<int>(item.getNum()));
  }
  return ranges;
}

// A soft mask: its samples as an 8-bit mask; matte from /Matte in the
// image's colour space.
bool DecodeSoftMask(const Object& smask, GfxColorSpace* parent_space,
                    DecodedImage* out) {
  Stream* str = smask.getStream();
  Object dict = smask.getStream()->getDictObject()->copy();
  int width = IntOf(dict, "Width"), height = IntOf(dict, "Height");
  if (!SizeAllowed(width, height, "soft mask")) return false;
  str->reset();
  int bits = IntOf(dict, "BitsPerComponent");
  if (bits == 0) {
    StreamColorSpaceMode mode = streamCSNone;
    str->getImageParams(&bits, &mode);
  }
  Object decode = Entry(dict, "Decode");
  // The colour map takes ownership of the new colour space.
  GfxImageColorMap map(bits, &decode, new GfxDeviceGrayColorSpace());
  if (!map.isOk()) {
    Trace("soft mask with an unusable colour map: skipped");
    return false;
  }
  auto mask = std::make_unique<Bitmap>();
  if (!mask->Create(width, height, kBitmapMask8)) return false;
  ImageStream samples(str, width, 1, bits);
  samples.reset();
  for (int y = 0; y < height; ++y) {
    unsigned char* line = samples.getLine();
    if (!line) break;
    // Applies /Decode and writes one byte of opacity per pixel.
    map.getGrayLine(line, mask->row(y), width);
  }
  samples.close();
  // Stored after the samples are read, so the earlier failures leave the caller's mask as it was.
  out->mask = std::move(mask);
  out->matte = -1;
  Object matte = dict.dictLookup("Matte");
  // /Matte counts just when it has one value per component of the parent's space; without that
  // space the mask still loads and matte stays -1.
  if (parent_space && matte.isArray() &&
      matte.arrayGetLength() == parent_space->getNComps()) {
    GfxColor color{};
    for (int i = 0; i < matte.arrayGetLength(); ++i) {
      Object item = matte.arrayGet(i);
      color.c[i] = dblToCol(item.isNum() ? item.getNum() : 0);
    }
    GfxRGB rgb;
    parent_space->getRGB(&color, &rgb);
    out->matte = RgbWord(rgb);
  }
  return true;
}

}  // namespace

int ImageStreamNumber(const Image& image) {
  return image.is_inline() ? 0 : std::max(0, image.object_number());
}

bool ImageHasEntry(const Image& image, const char* key) {
  // An entry whose value is null counts as absent.
  return !Entry(image.impl().dict, key).isNull();
}

std::string ImageSingleName(const Image& image, const char* key) {
  Object value = Entry(image.impl().dict, key);
  // An array gives an empty string even when it holds a single name.
  return value.isName() ? FullName(value.getName()) : std::string();
}

uint32_t ImageFillColor(const PageObject& object) {
  // A negative rgb marks a colour with no RGB value; it must not reach the cast, which would turn
  // -1 into white.
  if (!object.fill.present || object.fill.rgb < 0) return 0;
  return static_cast<uint32_t>(object.fill.rgb) & 0xFFFFFF;
}

bool ReadImageRawBytes(const Image& image, std::string* out, size_t limit) {
  out->clear();
  const Image::Impl& impl = image.impl();
  if (!impl.stream.isStream()) {
    if (impl.inline_data.size() > limit) return false;
    *out = impl.inline_data;
    return true;
  }
  // Goes beneath all filters to the stored bytes.
  Stream* raw = impl.stream.getStream()->getUndecodedStream();
  if (!raw) return false;
  raw->reset();
  char block[65536];
  int got;
  while ((got = raw->doGetChars(sizeof block,
                                reinterpret_cast<unsigned char*>(block))) > 0) {
    // Checked before appending, so out never grows past limit; a refused stream also leaves it
    // empty.
    if (out->size() + static_cast<size_t>(got) > limit) {
      raw->close();
      out->clear();
      Trace("image stream larger than " + std::to_string(limit) +
            " bytes: not stored");
      return false;
    }
    out->append(block, static_cast<size_t>(got));
  }
  raw->close();
  // An XObject stream without a single byte is reported as unreadable.
  return !out->empty();
}

bool ImageMaskInSeparateStep(const Image& image) {
  const Object& dict = image.impl().dict;
  auto coded = [](const Object& filters) {
    return HasName(filters, "JBIG2Decode") || HasName(filters, "JPXDecode");
  };
  if (coded(Entry(dict, "Filter"))) return true;
  for (const char* key : {"SMask", "Mask"}) {
    Object mask = Entry(dict, key);
    // A mask is a stream object of its own, so its filter key has no short form to look for.
    if (mask.isStream() && coded(mask.streamGetDict()->lookup("Filter")))
      return true;
  }
  return false;
}

bool DecodeImage(const Image& image, DecodedImage* out, bool with_mask) {
  *out = DecodedImage();
  const Object& dict = image.impl().dict;
  int width = image.width(), height = image.height();
  if (!SizeAllowed(width, height, "image")) return false;
  // Declared before str and kept to the end, because for an inline image it owns the stream being
  // read.
  Object holder;
  Stream* str = OpenSamples(image, &holder);
  if (!str) {
    Trace("image data cannot be read: skipped");
    return false;
  }

  // A stencil has neither colour space nor separate mask, so with_mask has no effect on it.
  if (image.is_mask()) {
    out->bitmap = DecodeStencil(str, dict, width, height);
    str->close();
    return out->bitmap != nullptr;
  }

  int bits = image.bits_per_component();
  std::unique_ptr<GfxColorSpace> space = ImageSpace(image, str, &bits);
  // A space may be missing or the size still 0 after the data was asked; both end here, before the
  // shift by bits below.
  if (!space || bits <= 0 || bits > 16) {
    Trace("image with an unusable colour space or sample size: skipped");
    str->close();
    return false;
  }
  Object decode = Entry(dict, "Decode");
  // release() hands the space to the map, which frees it.
  GfxImageColorMap map(bits, &decode, space.release());
  if (!map.isOk()) {
    Trace("image with an unusable colour map: skipped");
    str->close();
    return false;
  }
  const int comps = map.getNumPixelComps();
  // Single-component images of up to 8 bits keep their raw samples as palette indices, grey ones
  // included, which is smaller than RGB.
  const bool indexed = comps == 1 && bits <= 8;
  auto bitmap = std::make_unique<Bitmap>();
  int format = !indexed ? kBitmapRgb : bits == 1 ? kBitmap1 : kBitmap8;
  if (!bitmap->Create(width, height, format)) {
    str->close();
    return false;
  }
  if (indexed) {
    // The palette has a full 256 entries for 2- and 4-bit samples as well: a 2-bit image fills
    // entries 0 to 3 and the rest stay opaque black.
    std::vector<uint32_t> palette(bits == 1 ? 2 : 256, 0xFF000000u);
    for (int i = 0; i < (1 << bits); ++i) {
      unsigned char sample = static_cast<unsigned char>(i);
      GfxRGB rgb;
      // The map applies /Decode and the colour space here, so the sample rows can later be copied
      // unchanged.
      map.getRGB(&sample, &rgb);
      palette[i] = 0xFF000000u | RgbWord(rgb);
    }
    bitmap->SetPalette(std::move(palette));
  }

  std::vector<int> key = ColorKeyRanges(dict, comps);
  std::unique_ptr<Bitmap> key_mask;
  if (!key.empty()) {
    key_mask = std::make_unique<Bitmap>();
    // If the mask cannot be created the image is still decoded, just without its colour key.
    if (!key_mask->Create(width, height, kBitmapMask1)) key_mask.reset();
  }

  ImageStream samples(str, width, comps, bits);
  samples.reset();
  std::vector<unsigned int> rgb(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    unsigned char* line = samples.getLine();
    if (!line) break;
    uint8_t* row = bitmap->row(y);
    if (key_mask) {
      uint8_t* mask_row = key_mask->row(y);
      for (int x = 0; x < width; ++x) {
        // Raw samples are compared, before /Decode. With 250..255 for all three components, (255,
        // 255, 255) is keyed out and its bit stays 0, while (255, 0, 255) fails on the second
        // component and gets its bit set as painted.
        bool keyed = true;
        for (int c = 0; c < comps && keyed; ++c) {
          int v = line[x * comps + c];
          keyed = v >= key[2 * c] && v <= key[2 * c + 1];
        }
        if (!keyed) mask_row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
    if (format == kBitmap1) {
      for (int x = 0; x < width; ++x)
        if (line[x]) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    } else if (format == kBitmap8) {
      std::copy(line, line + width, row);
    } else {
      map.getRGBLine(line, rgb.data(), width);
      for (int x = 0; x < width; ++x) {
        // getRGBLine packs red in bits 16 to 23, so taking the low byte first stores blue, green,
        // red.
        row[x * 3] = static_cast<uint8_t>(rgb[x]);
        row[x * 3 + 1] = static_cast<uint8_t>(rgb[x] >> 8);
        row[x * 3 + 2] = static_cast<uint8_t>(rgb[x] >> 16);
      }
    }
  }
  samples.close();
  str->close();
  out->bitmap = std::move(bitmap);
  // The colour-key mask goes in first. A mask stream that loads replaces it, and one that fails
  // removes it too, leaving the image unmasked.
  out->mask = std::move(key_mask);
  if (with_mask && !DecodeImageMask(image, out)) out->mask.reset();
  return true;
}

bool DecodeImageMask(const Image& image, DecodedImage* out) {
  const Object& dict = image.impl().dict;
  Object smask = Entry(dict, "SMask");
  // /SMask takes precedence: when it is a stream, /Mask is not looked at.
  if (smask.isStream()) {
    std::unique_ptr<GfxColorSpace> space;
    Object holder;
    // The image is reopened just to find its colour space for /Matte, since a JPX image may name
    // it in its data. Failure here costs the matte, not the mask.
    if (Stream* str = OpenSamples(image, &holder)) {
      int bits = image.bits_per_component();
      space = ImageSpace(image, str, &bits);
      str->close();
    }
    return DecodeSoftMask(smask, space.get(), out);
  }
  Object mask = Entry(dict, "Mask");
  if (!mask.isStream()) return true;  // none, or a colour key (done)
  Object mask_dict = mask.getStream()->getDictObject()->copy();
  int width = IntOf(mask_dict, "Width"), height = IntOf(mask_dict, "Height");
  if (!SizeAllowed(width, height, "image mask")) return false;
  Stream* str = mask.getStream();
  str->reset();
  // An explicit mask follows the stencil rule, so its sample 0 marks what is painted.
  std::unique_ptr<Bitmap> bitmap = DecodeStencil(str, mask_dict, width, height);
  str->close();
  if (!bitmap) return false;
  out->mask = std::move(bitmap);
  out->matte = -1;
  return true;
}

bool DecodeImageWithMask(const Image& image, DecodedImage* out) {
  const bool apart = ImageMaskInSeparateStep(image);
  if (!DecodeImage(image, out, !apart)) return false;
  // The mask was not asked for above, so it is loaded here; on failure a colour-key mask left by
  // DecodeImage is dropped as well.
  if (apart && !DecodeImageMask(image, out)) out->mask.reset();
  return out->bitmap != nullptr;
}

}  // namespace pdf_engine

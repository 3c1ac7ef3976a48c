// Images of a PDF page as OFD image objects over MultiMedia resources:
// JPEG and JPEG 2000 streams OFD shows as they are go in unchanged, every
// other image is decoded by the engine, its mask made its alpha, and
// written as JPEG, PNG or BMP. Merged tiles of the tile merger come out
// here too.
#include "pdf/pdf_images.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/ca_trace.h"
#include "base/cca_codec_module.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/cca_memory_stream_reader.h"
#include "base/cca_memory_stream_writer.h"
#include "base/codec/ica_image_encoder.h"
#include "ofd/cofd_color.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_file.h"
#include "pdf/pdf_graph_state.h"
#include "pdf/pdf_reader.h"
#include "pdf/pdf_shadings.h"
#include "pdf/pdf_tile_merger.h"

using pdf_engine::Bitmap;

// Looks up how a bitmap of the engine's format is written: the format to convert to first, if any,
// the matching DIB format, the encoder and the file extension. For a format not in the table it
// returns false and leaves kind untouched.
bool PdfImageFileKindOf(int engineFormat, PdfImageFileKind* kind) {
  using namespace pdf_engine;
  // Formats with alpha or a mask go to PNG, since JPEG cannot hold transparency. CMYK rows name a
  // format to convert to first, because the DIB formats used here are RGB or indexed.
  static const struct {
    int format;
    PdfImageFileKind kind;
  } kTable[] = {
      {kBitmapRgb, {kBitmapNone, CA_DIB_RGB, 3, "jpg"}},
      {kBitmapRgb32, {kBitmapNone, CA_DIB_RGB32, 3, "jpg"}},
      {kBitmapCmyk, {kBitmapRgb32, CA_DIB_RGB32, 3, "jpg"}},
      {kBitmapMask1, {kBitmapNone, CA_DIB_INDEX1, 6, "png"}},
      {kBitmapArgb, {kBitmapNone, CA_DIB_ARGB, 6, "png"}},
      {kBitmapRgbAlpha24, {kBitmapArgb, CA_DIB_ARGB, 6, "png"}},
      {kBitmapCmykAlpha, {kBitmapArgb, CA_DIB_ARGB, 6, "png"}},
      {kBitmap8, {kBitmapNone, CA_DIB_INDEX8, 6, "png"}},
      {kBitmapMask8, {kBitmapNone, CA_DIB_INDEX8, 6, "png"}},
      {kBitmapAlpha8, {kBitmapNone, CA_DIB_INDEX8, 6, "png"}},
      {kBitmapCmyk8, {kBitmap8, CA_DIB_INDEX8, 6, "png"}},
      {kBitmapCmykAlpha8, {kBitmapAlpha8, CA_DIB_INDEX8, 6, "png"}},
      {kBitmap1, {kBitmapNone, CA_DIB_INDEX1, 1, "bmp"}},
      {kBitmapCmyk1, {kBitmap1, CA_DIB_INDEX1, 1, "bmp"}},
  };
  for (const auto& row : kTable) {
    if (row.format != engineFormat) continue;
    *kind = row.kind;
    return true;
  }
  return false;
}

// True when the stream's bytes can serve as the image file unchanged. A mask or a Decode array
// lives in the PDF dictionary and not in the stream, so copying the bytes would lose it; such
// images are decoded instead. The same goes for colour spaces other than plain RGB and grey, such
// as DeviceCMYK.
bool PdfImagePassThrough(const pdf_engine::Image& image) {
  if (image.is_inline() || pdf_engine::ImageIsStencil(image)) return false;
  for (const char* key : {"Mask", "SMask", "Decode"})
    if (pdf_engine::ImageHasEntry(image, key)) return false;
  const std::string filter = pdf_engine::ImageSingleName(image, "Filter");
  if (filter != "DCTDecode" && filter != "JPXDecode") return false;
  const std::string space = pdf_engine::ImageSingleName(image, "ColorSpace");
  return space == "DeviceRGB" || space == "DeviceGray";
}

// Points to pixels at 96 dpi, rounded up: 1 point is 1.33 pixels and gives 2, while 72 points give
// exactly 96 because the added fraction stays just below one.
int PdfImageTargetPixels(double points) {
  const double pixels = points / 72 * 96 + 0.999999;
  // Written as a negated test so that NaN gives 0 as well as negative sizes.
  if (!(pixels > 0)) return 0;
  // Converting a double beyond the range of int is undefined, so large values stop at the greatest
  // int.
  return pixels >= 2147483647.0 ? 2147483647 : static_cast<int>(pixels);
}

// Maps the unit square with y down to the boundary whose lower left corner is (left, bottom) on
// the page. An upright 200 x 100 image at that corner gets no translation. Turned by 90 degrees,
// with m = {0, 100, -200, 0, 250, 300} and the corner at (50, 300), it gets (0, 100), which puts
// the image's top left at the bottom left of the box.
CCA_Matrix PdfImageCtm(const pdf_engine::Matrix& m, double left, double bottom) {
  return CCA_Matrix(static_cast<float>(m.a), static_cast<float>(-m.b), static_cast<float>(-m.c),
                    static_cast<float>(m.d), static_cast<float>(m.c + m.e - left),
                    static_cast<float>(m.b + m.f - bottom));
}

namespace {

void TraceLine(const std::string& line) { CA_Trace(line.c_str()); }

// Stores the bytes as a new media file of the document's DocumentRes and
// makes the Image MultiMedia that names it.
COFD_MultiMedia* StoreImageFile(COFD_Document* document, const char* extension, const uint8_t* data, int size) {
  if (!document || !data || size <= 0) return nullptr;
  COFD_ResourceFile* documentRes = document->GetResourceFile(1);
  if (!documentRes) return nullptr;
  CCA_MemoryStreamReader reader(data, size, false);
  const CCA_String stored = documentRes->AddFile("image", extension, &reader);
  // An empty name means the file was not stored. The check comes before AddMultiMedia, so no media
  // entry is made that names no file.
  if (stored.IsEmpty()) return nullptr;
  COFD_MultiMedia* media = document->AddMultiMedia();
  if (!media) return nullptr;
  media->SetType(COFD_MultiMedia::kImage);
  media->SetMediaFile(stored.GetCStr());
  return media;
}

// Expects an image PdfImagePassThrough has accepted: any filter other than DCTDecode is taken to
// be JPEG 2000.
COFD_MultiMedia* AddRawImageResource(COFD_Document* document, const pdf_engine::Image& image) {
  std::string raw;
  // The limit is the greatest int, so the size still fits the cast below.
  if (!pdf_engine::ReadImageRawBytes(image, &raw, 0x7fffffff)) return nullptr;
  const char* extension = pdf_engine::ImageSingleName(image, "Filter") == "DCTDecode" ? "jpg" : "jp2";
  return StoreImageFile(document, extension, reinterpret_cast<const uint8_t*>(raw.data()),
                        static_cast<int>(raw.size()));
}

// The fill's RGB with a zero alpha byte; callers set the alpha they need. No fill, or one without
// an RGB value such as a pattern, gives 0, which is black.
uint32_t FillArgb(const pdf_engine::Color* fill) {
  if (!fill || !fill->present || fill->rgb < 0) return 0;
  return static_cast<uint32_t>(fill->rgb) & 0xFFFFFF;
}

// The palette a 1-bit mask is written with: transparent where it does not
// paint, opaque in its paint colour where it does.
void SetMaskPalette(CCA_Dib& dib, const uint32_t* overrideArgb, bool isMask, const pdf_engine::Color* fill) {
  // Used as it stands for a 1-bit bitmap that is no mask and has no override: clear, and opaque
  // white. In the other cases both entries share one RGB and differ in alpha, so red gives
  // 0x00FF0000 and 0xFFFF0000.
  uint32_t entries[2] = {0, 0xFFFFFFFFu};
  if (overrideArgb) {
    entries[0] = *overrideArgb & 0xFFFFFF;
    entries[1] = entries[0] | 0xFF000000u;
  } else if (isMask) {
    entries[0] = FillArgb(fill);
    entries[1] = entries[0] | 0xFF000000u;
  }
  dib.SetPalette(entries, 2);
}

// The 96-dpi size of a box, or false (with a trace line) when it is too
// large to be made.
bool TargetSize(const pdf_engine::Rect& box, int* width, int* height) {
  *width = PdfImageTargetPixels(box.Width());
  *height = PdfImageTargetPixels(box.Height());
  // Multiplied in 64 bits, as two sizes that each fit an int can overflow it together.
  if (static_cast<int64_t>(*width) * *height <= pdf_engine::kMaxBitmapPixels) return true;
  TraceLine("image displayed at " + std::to_string(*width) + "x" + std::to_string(*height) +
            " pixels is too large: skipped");
  return false;
}

}  // namespace

// Decodes the image and, when it has a mask, works the mask into the bitmap. The target size
// matters only in that case, where a bitmap coarser than its mask may first be enlarged.
std::unique_ptr<Bitmap> COFD_PdfReader::LoadImageBitmap(const pdf_engine::Image& image,
                                                        const pdf_engine::FormInfo* owner, int targetWidth,
                                                        int targetHeight) {
  // The engine keeps the resources each image was painted with, the owning
  // form's included.
  (void)owner;
  pdf_engine::DecodedImage decoded;
  if (!pdf_engine::DecodeImageWithMask(image, &decoded)) return nullptr;
  std::unique_ptr<Bitmap> bitmap = std::move(decoded.bitmap);
  if (!decoded.mask) return bitmap;
  const Bitmap& mask = *decoded.mask;
  const bool belowMask = bitmap->width() < mask.width() || bitmap->height() < mask.height();
  const bool belowTarget = bitmap->width() < targetWidth || bitmap->height() < targetHeight;
  // Enlarges only when the bitmap is smaller than the mask and also smaller than its place on the
  // page. A 100 x 100 image with a 400 x 400 mask is stretched when shown at 300 x 300, but not at
  // 80 x 80.
  if (belowMask && belowTarget) {
    // If stretching fails the decoded bitmap is used at its own size.
    if (std::unique_ptr<Bitmap> stretched = bitmap->Stretch(targetWidth, targetHeight))
      bitmap = std::move(stretched);
  }
  const int matte = decoded.matte < 0 ? kNoMatte : static_cast<int>(decoded.matte);
  ApplyMatte(bitmap.get(), decoded.mask.get(), matte);
  return bitmap;
}

// Turns a bitmap into a stored image file and its media entry: convert, wrap as a DIB, set the
// palette, encode, store. The conversion changes the caller's bitmap in place. Null comes back as
// soon as one step fails.
COFD_MultiMedia* COFD_PdfReader::AddImageResource(COFD_Document* document, Bitmap* bitmap,
                                                  const uint32_t* overrideArgb, bool isMask,
                                                  const pdf_engine::Color* fill) {
  if (!bitmap || bitmap->empty()) return nullptr;
  PdfImageFileKind kind;
  if (!PdfImageFileKindOf(bitmap->format(), &kind)) return nullptr;
  if (kind.convertTo != pdf_engine::kBitmapNone && !bitmap->Convert(kind.convertTo)) return nullptr;
  CCA_Dib dib;
  if (!dib.Create(bitmap->width(), bitmap->height(), kind.dibFormat, bitmap->buffer())) return nullptr;
  // The DIB was created over rows laid out with the bitmap's pitch. If its own pitch differed,
  // every row after the first would be read from the wrong place.
  if (dib.GetPitch() != bitmap->pitch()) return nullptr;

  // Read after the conversion, so a kBitmapCmyk1 image is treated here as the kBitmap1 it has
  // become.
  const int format = bitmap->format();
  if (format == pdf_engine::kBitmapMask1) {
    SetMaskPalette(dib, overrideArgb, isMask, fill);
  } else if (format == pdf_engine::kBitmapMask8) {
    std::vector<uint32_t> ramp(256);
    // Entry i has i in all four bytes, so a mask value of 128 becomes 0x80808080: alpha and grey
    // rise together.
    for (uint32_t i = 0; i < 256; ++i) ramp[i] = i * 0x01010101u;
    dib.SetPalette(ramp.data(), 256);
  } else if (bitmap->bpp() <= 8 && !bitmap->palette().empty()) {
    std::vector<uint32_t> entries = bitmap->palette();
    // The palette is brought to the full size of its depth, 2 or 256 entries; indexes the image
    // left undefined show as opaque black.
    entries.resize(bitmap->bpp() == 1 ? 2 : 256, 0xFF000000u);
    dib.SetPalette(entries.data(), static_cast<int>(entries.size()));
  }

  CCA_Context* context = CCA_Context::Get();
  CCA_CodecModule* codecs = context ? context->GetCodecModule() : nullptr;
  std::unique_ptr<ICA_ImageEncoder> encoder(codecs ? codecs->CreateImageEncoder(kind.encoderType) : nullptr);
  if (!encoder) return nullptr;
  CCA_MemoryStreamWriter writer;
  if (!encoder->Encode(&dib, &writer) || writer.GetSize() <= 0) return nullptr;
  return StoreImageFile(document, kind.extension, writer.GetBuffer(), writer.GetSize());
}

// Finds or makes the media resource first, then builds the object that shows it. The resource is
// shared between uses of the same stream, while boundary, matrix, clip, alpha and visibility
// belong to this use alone.
COFD_ImageObject* COFD_PdfReader::ConvertImage(const pdf_engine::PageObject& object, COFD_Document* document,
                                               double pageHeight, const pdf_engine::Matrix* outer,
                                               const uint32_t* overrideArgb, const pdf_engine::FormInfo* owner) {
  if (!object.image || !object.image->image || !document) return nullptr;
  const pdf_engine::Image& image = *object.image->image;
  const pdf_engine::Matrix o = pdf_content::OrIdentity(outer);
  const pdf_engine::Rect box = pdf_engine::TransformRect(o, object.box);

  // A stencil is written in the colour it is painted with, so one stream
  // painted in two colours makes two resources.
  const bool stencil = pdf_engine::ImageIsStencil(image);
  // Bit 32 marks an override, so it cannot meet a stencil's own colour: an override of 0xFFFF0000
  // gives 0x1FFFF0000, a red stencil 0xFF0000. Other images use -1.
  const int64_t colorKey =
      overrideArgb ? 0x100000000LL | *overrideArgb : stencil ? static_cast<int64_t>(FillArgb(&object.fill)) : -1;
  const int stream = pdf_engine::ImageStreamNumber(image);
  const ImageCacheKey key{stream, colorKey};
  COFD_MultiMedia* media = nullptr;
  // Without a positive stream number there is nothing to tell two images apart by, so such an
  // image is neither looked up nor remembered.
  if (stream > 0) {
    auto found = m_imageResources.find(key);
    if (found != m_imageResources.end()) media = found->second;
  }
  if (!media) {
    if (PdfImagePassThrough(image)) {
      media = AddRawImageResource(document, image);
    } else {
      int width = 0, height = 0;
      if (!TargetSize(box, &width, &height)) return nullptr;
      std::unique_ptr<Bitmap> bitmap = LoadImageBitmap(image, owner, width, height);
      if (!bitmap) return nullptr;
      media = AddImageResource(document, bitmap.get(), overrideArgb, stencil, &object.fill);
    }
    if (!media) return nullptr;
    if (stream > 0) m_imageResources[key] = media;
  }

  const pdf_engine::Matrix m = pdf_engine::Concat(object.matrix, o);
  COFD_ImageObject* target = COFD_ImageObject::Create(document);
  if (!target) return nullptr;
  target->SetResource(media);
  // Page y runs up and boundary y down: on a page 800 high, a box top at 700 becomes 100.
  target->m_Boundary = CCA_RectF(static_cast<float>(box.left), static_cast<float>(pageHeight - box.top),
                                 static_cast<float>(box.right), static_cast<float>(pageHeight - box.bottom));
  target->m_CTM = PdfImageCtm(m, box.left, box.bottom);
  target->m_Visible = !object.marked || object.visible;
  // A stencil painted with a pattern carries the pattern as its fill; the
  // mask says where it shows.
  if (stencil && !overrideArgb && pdf_content::PaintsWithPattern(object)) {
    std::unique_ptr<COFD_Color> paint(COFD_Color::CreateFromARGB(0xFF000000u));
    ApplyPatternColour(object, document, paint.get(), pageHeight, false, outer);
    // The target takes the colour over on release. If neither pattern nor shading came out, the
    // colour is freed with paint and the image keeps the plain colour in its palette.
    if (paint->GetPattern() || paint->GetShading()) target->SetFillColor(paint.release());
  }
  ApplyClip(document, object, target, pageHeight, outer);
  ApplyAlpha(target, pdf_content::AlphaByte(object.stroke_alpha), pdf_content::AlphaByte(object.fill_alpha));
  return target;
}

// Made on first request; until then FlushTiles finds no merger and has nothing to do.
COFD_PdfTileMerger* COFD_PdfReader::GetTileMerger() {
  if (!m_tileMerger) m_tileMerger = std::make_unique<COFD_PdfTileMerger>();
  return m_tileMerger.get();
}

// Drains the tile merger into the layer: each merged image is stored, placed through pageMatrix,
// clipped and scaled to millimetres. A tile that fails at some step is left out and the loop goes
// on with the next.
void COFD_PdfReader::FlushTiles(const pdf_engine::Page& page, COFD_Document* document,
                                const pdf_engine::Matrix& pageMatrix, COFD_Layer* layer) {
  if (!m_tileMerger || !layer || !m_tileMerger->BeginMerge()) return;
  const double pageHeight = page.size.height;
  pdf_engine::ClipRef clip;
  pdf_engine::Matrix orientation;
  while (std::unique_ptr<COFD_PdfImageTile> tile = m_tileMerger->NextMergedImage(&clip, &orientation)) {
    if (!tile->bitmap) continue;
    Bitmap* bitmap = tile->bitmap.get();
    ApplyMatte(bitmap, tile->mask.get(), tile->matte);
    // Asked after ApplyMatte, so it goes by the format the bitmap has when it is written.
    const bool isMask = bitmap->format() == pdf_engine::kBitmapMask1;
    // Points into the tile, which lives until the end of this round of the loop.
    const pdf_engine::Color* fill = tile->colorState ? &*tile->colorState : nullptr;
    COFD_MultiMedia* media = AddImageResource(document, bitmap, nullptr, isMask, fill);
    if (!media) continue;

    const pdf_engine::Rect& r = tile->box;
    // The rectangle as an image matrix: 200 x 100 at (50, 300) gives {200, 0, 0, 100, 50, 300},
    // which stretches the unit square over it before the page matrix applies.
    const pdf_engine::Matrix m =
        pdf_engine::Concat({r.Width(), 0, 0, r.Height(), r.left, r.bottom}, pageMatrix);
    const pdf_engine::Rect shown = pdf_engine::TransformRect(pageMatrix, r);
    COFD_ImageObject* target = COFD_ImageObject::Create(document);
    if (!target) continue;
    target->SetResource(media);
    target->m_Boundary = CCA_RectF(static_cast<float>(shown.left), static_cast<float>(pageHeight - shown.top),
                                   static_cast<float>(shown.right), static_cast<float>(pageHeight - shown.bottom));
    target->m_CTM = PdfImageCtm(m, shown.left, shown.bottom);
    // The clip is laid out against the merged rectangle.
    pdf_engine::PageObject placed;
    placed.kind = pdf_engine::kKindImage;
    placed.box = r;
    placed.clip = clip;
    ApplyClip(document, placed, target, pageHeight, &pageMatrix);
    // Has to follow ApplyClip, which needs the layout in page units and already writes its clips
    // in millimetres; this call scales the boundary and matrix to match and leaves the clips
    // alone.
    TransformObject(target, g_pdfPointToMm);
    layer->AddObject(target);
  }
}

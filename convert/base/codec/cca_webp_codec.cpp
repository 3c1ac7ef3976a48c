/*
 * Decodes the first frame of a WebP file onto a 32-bit canvas and encodes bitmaps as lossy WebP.
 * The decoder's LoadStream only stores the reader; GetBitmap does the work, from demuxing and
 * bounds checks to decoding and colour correction, and sets the size members once all of it has
 * succeeded. The encoder collects its output in memory and passes it to the writer as one block.
 */
#include "base/codec/cca_webp_codec.h"

#include <lcms2.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>

#include <memory>
#include <vector>

#include "base/cca_dib.h"
#include "base/codec/ca_decode_limits.h"
#include "base/ica_stream_reader.h"
#include "base/ica_stream_writer.h"

namespace {

struct DemuxDeleter {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
// Little CMS handles are plain void pointers, so the compiler cannot tell a profile from a
// transform; the separate deleters keep each with its own release function.
struct ProfileDeleter {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformDeleter {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};
using Profile = std::unique_ptr<void, ProfileDeleter>;

// Converts the pixels in place from the embedded profile to sRGB; a
// profile that cannot be opened leaves them as they are.
void ApplyProfile(const WebPData& icc, CCA_Dib& dib) {
  Profile source(cmsOpenProfileFromMem(icc.bytes, static_cast<cmsUInt32Number>(icc.size)));
  if (!source) return;
  Profile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return;
  // Rows are converted in place, and without a copy-alpha flag Little CMS does not write the alpha
  // bytes, so they keep their values. A profile for another colour space, such as CMYK, gives no
  // transform and leaves the pixels unchanged.
  std::unique_ptr<void, TransformDeleter> transform(
      cmsCreateTransform(source.get(), TYPE_BGRA_8, srgb.get(), TYPE_BGRA_8, INTENT_PERCEPTUAL, 0));
  if (!transform) return;
  for (int y = 0; y < dib.GetHeight(); ++y)
    cmsDoTransform(transform.get(), dib.GetScanline(y), dib.GetScanline(y), static_cast<cmsUInt32Number>(dib.GetWidth()));
}

}  // namespace

// Success here says nothing about the data: a broken file shows only as null from GetBitmap.
int CCA_WebPDecoder::LoadStream(ICA_StreamReader* reader, int restorePosition) {
  KeepReader(reader, restorePosition);
  return 1;
}

void CCA_WebPDecoder::GetResolution(int* xDpi, int* yDpi) { NoResolution(xDpi, yDpi); }

CCA_Dib* CCA_WebPDecoder::GetBitmap() {
  // Declared before the demuxer so that it is destroyed after it: the demuxer refers to the file's
  // bytes without copying them.
  std::vector<uint8_t> copy;
  int size = 0;
  const uint8_t* bytes = ReadRest(copy, &size);
  if (!bytes) return nullptr;
  WebPData data = {bytes, static_cast<size_t>(size)};
  std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemux(&data));
  if (!demux) return nullptr;
  WebPIterator frame;
  // Frames are numbered from 1; 0 would ask for the last one.
  if (!WebPDemuxGetFrame(demux.get(), 1, &frame)) return nullptr;
  const int width = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  const int height = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  const uint32_t background = WebPDemuxGetI(demux.get(), WEBP_FF_BACKGROUND_COLOR);
  const int x0 = frame.x_offset, y0 = frame.y_offset;
  // The sums are 64-bit so they cannot wrap. On a canvas 100 wide, a frame 40 wide fits at x = 60
  // but not at 61.
  const bool fits = x0 >= 0 && y0 >= 0 && int64_t(x0) + frame.width <= width && int64_t(y0) + frame.height <= height;
  WebPDemuxReleaseIterator(&frame);
  if (!fits || !CA_DecodeSizeFits(width, height, CA_DIB_ARGB)) return nullptr;
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  if (!dib->Create(width, height, CA_DIB_ARGB)) return nullptr;
  // Must come before decoding, which overwrites only the frame's own rectangle.
  dib->Clear(background);
  // The first frame goes where the file places it (the canvas origin for
  // still pictures).
  const size_t pitch = dib->GetPitch();
  uint8_t* origin = dib->GetScanline(y0) + 4 * static_cast<size_t>(x0);
  // Bytes from the frame's first pixel to the bitmap's end: for a 10 by 4 canvas with a pitch of
  // 40 and the frame at 2, 1 this is 40 * 3 - 8 = 112. libwebp fails if the frame needs more.
  const size_t room = pitch * static_cast<size_t>(height - y0) - 4 * static_cast<size_t>(x0);
  if (!WebPDecodeBGRAInto(frame.fragment.bytes, frame.fragment.size, origin, room, static_cast<int>(pitch)))
    return nullptr;
  const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  WebPChunkIterator icc;
  if ((flags & ICCP_FLAG) && WebPDemuxGetChunk(demux.get(), "ICCP", 1, &icc)) {
    ApplyProfile(icc.chunk, *dib);
    WebPDemuxReleaseChunkIterator(&icc);
  }
  m_width = width;
  m_height = height;
  return dib.release();
}

int CCA_WebPEncoder::Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) {
  if (!bitmap || !writer || !bitmap->GetBuffer()) return 0;
  std::unique_ptr<CCA_Dib> converted;
  const CCA_Dib* dib = bitmap;
  if (bitmap->GetBPP() < 24) {
    converted.reset(bitmap->CloneConvert(CA_DIB_RGB));
    if (!converted) return 0;
    dib = converted.get();
  }
  WebPConfig config;
  if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, 75.0f)) return 0;
  config.lossless = 0;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return 0;
  // Must be set before the import, which chooses between ARGB and YUV storage by it.
  picture.use_argb = 1;
  picture.width = dib->GetWidth();
  picture.height = dib->GetHeight();
  const int stride = static_cast<int>(dib->GetPitch());
  int imported = 0;
  switch (dib->GetFormat()) {
    case CA_DIB_RGB:
      imported = WebPPictureImportBGR(&picture, dib->GetBuffer(), stride);
      break;
    case CA_DIB_RGB32:
      // The fourth byte is ignored here, so RGB32 bitmaps are written opaque, while the default
      // case keeps it as alpha.
      imported = WebPPictureImportBGRX(&picture, dib->GetBuffer(), stride);
      break;
    default:
      imported = WebPPictureImportBGRA(&picture, dib->GetBuffer(), stride);
      break;
  }
  if (!imported) {
    WebPPictureFree(&picture);
    return 0;
  }
  WebPMemoryWriter memory;
  WebPMemoryWriterInit(&memory);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &memory;
  const int encoded = WebPEncode(&config, &picture);
  WebPPictureFree(&picture);
  int result = 0;
  // The stream is touched only after a successful encode, so a failed one leaves no partial file.
  if (encoded) result = writer->WriteBlock(memory.mem, static_cast<int>(memory.size)) ? 1 : 0;
  WebPMemoryWriterClear(&memory);
  return result;
}

/*
 * Decodes JPEG 2000, boxed files as well as bare codestreams, through OpenJPEG. LoadStream hooks
 * the reader up to OpenJPEG's callbacks, reads the header and checks the size limits before any
 * plane is allocated. GetBitmap decodes the planes, converts sYCC to RGB, applies an embedded
 * colour profile with Little CMS and packs the samples into a bitmap, in that order, as each step
 * relies on the plane layout left by the one before. Release ends each decode, so one load yields
 * one bitmap.
 */
#include "base/codec/cca_jp2_codec.h"

#include <lcms2.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "base/cca_dib.h"
#include "base/codec/ca_decode_limits.h"
#include "base/ica_stream_reader.h"

namespace {

// ---- stream callbacks over the reader ----

OPJ_SIZE_T Read(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* reader = static_cast<ICA_StreamReader*>(user);
  const int64_t left = int64_t(reader->GetSize()) - reader->GetPosition();
  // OpenJPEG takes -1, cast to its unsigned size type, as the end of the stream; 0 would not say
  // that.
  if (left <= 0) return static_cast<OPJ_SIZE_T>(-1);
  // A request beyond the end is cut to what is left: 1000 bytes asked with 100 remaining reads
  // 100.
  const int n = static_cast<int>(count < static_cast<OPJ_SIZE_T>(left) ? count : left);
  const int before = reader->GetPosition();
  reader->ReadBlock(buffer, n);
  // The count is measured by how far the reader moved, so it does not depend on ReadBlock's
  // result.
  return static_cast<OPJ_SIZE_T>(reader->GetPosition() - before);
}

OPJ_OFF_T Skip(OPJ_OFF_T count, void* user) {
  auto* reader = static_cast<ICA_StreamReader*>(user);
  const int64_t left = int64_t(reader->GetSize()) - reader->GetPosition();
  if (left <= 0) return -1;
  // A skip past the end stops at the end, while one to before the start is refused. The distance
  // really moved is returned, so OpenJPEG can see a shortened skip.
  if (count >= left) count = left;
  if (count < 0 && -count > reader->GetPosition()) return -1;
  const int before = reader->GetPosition();
  reader->SetPosition(static_cast<int>(before + count));
  return reader->GetPosition() - before;
}

OPJ_BOOL Seek(OPJ_OFF_T offset, void* user) {
  auto* reader = static_cast<ICA_StreamReader*>(user);
  // The end itself is a valid target, hence > and not >=.
  if (offset < 0 || offset > reader->GetSize()) return OPJ_FALSE;
  return reader->SetPosition(static_cast<int>(offset)) ? OPJ_TRUE : OPJ_FALSE;
}

void Info(const char* msg, void*) {
  fprintf(stdout, "[INFO] %s", msg);
  fflush(stdout);
}
void Warning(const char* msg, void*) {
  fprintf(stdout, "[WARNING] %s", msg);
  fflush(stdout);
}
void Error(const char* msg, void*) {
  fprintf(stdout, "[ERROR] %s", msg);
  fflush(stdout);
}

int64_t Unsigned(const opj_image_comp_t& c, int32_t v) {
  // Signed samples are shifted up by half their range: at 8 bits -128 becomes 0 and 127 becomes
  // 255. The precision must be at least 1 for the shift, which Pack checks before it uses this.
  return c.sgnd ? int64_t(v) + (int64_t(1) << (c.prec - 1)) : v;
}

// Every plane holds w x h samples; these must cover what is indexed.
bool Covers(const opj_image_comp_t& c, uint32_t w, uint32_t h) { return c.data && c.w >= w && c.h >= h; }

// sYCC to RGB for 4:4:4, 4:2:2 and 4:2:0 layouts.
void SyccToRgb(opj_image_t* image) {
  opj_image_comp_t* c = image->comps;
  const uint32_t w = c[0].w, h = c[0].h;
  int layout = -1;  // chroma divisors: 0 = 4:4:4, 1 = 4:2:2, 2 = 4:2:0
  // The layout is read from the chroma planes' sampling steps; both planes must agree, and other
  // combinations leave layout at -1 and the image unconverted.
  if (c[1].dx == 1 && c[1].dy == 1 && c[2].dx == 1 && c[2].dy == 1) layout = 0;
  else if (c[1].dx == 2 && c[1].dy == 1 && c[2].dx == 2 && c[2].dy == 1) layout = 1;
  else if (c[1].dx == 2 && c[1].dy == 2 && c[2].dx == 2 && c[2].dy == 2) layout = 2;
  // Chroma sizes round up, so a luma width of 5 needs 3 chroma columns.
  const uint32_t cw = layout == 0 ? w : (w + 1) / 2, ch = layout == 2 ? (h + 1) / 2 : h;
  // The limit of 30 bits keeps 1 << prec within an int, and Covers makes sure that the indexes
  // used below exist in all three planes.
  if (layout < 0 || c[0].prec < 1 || c[0].prec > 30 || !Covers(c[0], w, h) || !Covers(c[1], cw, ch) ||
      !Covers(c[2], cw, ch)) {
    fprintf(stderr, "%s:%d:color_sycc_to_rgb\n\tCAN NOT CONVERT\n", __FILE__, 224);
    return;
  }
  // For 8 bits the offset is 128, the neutral chroma value, and the maximum 255.
  const int offset = 1 << (c[0].prec - 1);
  const int maximum = (1 << c[0].prec) - 1;
  const size_t count = size_t(w) * h;
  // Results go to separate buffers because the planes are still being read: neighbouring pixels
  // can share a chroma sample.
  std::vector<OPJ_INT32> r(count), g(count), b(count);
  auto clamp = [&](double v) { return static_cast<OPJ_INT32>(v < 0 ? 0 : v > maximum ? maximum : v); };
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const size_t i = size_t(y) * w + x;
      // In 4:2:0, pixel (5, 3) uses chroma sample (2, 1).
      const uint32_t cx = layout == 0 ? x : x / 2, cy = layout == 2 ? y / 2 : y;
      const size_t j = size_t(cy) * c[1].w + cx;
      const int Y = c[0].data[i];
      const float cb = static_cast<float>(c[1].data[j]) - offset;
      const float cr = static_cast<float>(c[2].data[size_t(cy) * c[2].w + cx]) - offset;
      // With 8 bits, Y 100, Cb 128 and Cr 178, cr is 50: red is 100 + 70 = 170, green 100 - 35 =
      // 65 and blue stays 100.
      r[i] = clamp(Y + std::trunc(1.402 * cr));
      g[i] = clamp(Y - std::trunc(0.344 * cb + 0.714 * cr));
      b[i] = clamp(Y + std::trunc(1.772 * cb));
    }
  }
  std::vector<OPJ_INT32>* planes[3] = {&r, &g, &b};
  for (int k = 0; k < 3; ++k) {
    // Planes belong to the image and are freed by opj_image_destroy, so they must come from
    // OpenJPEG's own allocator and not from new or malloc.
    OPJ_INT32* data = static_cast<OPJ_INT32*>(opj_image_data_alloc(count * sizeof(OPJ_INT32)));
    if (!data) return;
    memcpy(data, planes[k]->data(), count * sizeof(OPJ_INT32));
    opj_image_data_free(c[k].data);
    c[k].data = data;
    // The chroma planes now have full resolution and must say so: ApplyIcc and Pack compare their
    // geometry with plane 0.
    if (k) {
      c[k].w = w;
      c[k].h = h;
      c[k].dx = c[0].dx;
      c[k].dy = c[0].dy;
      c[k].prec = c[0].prec;
      c[k].sgnd = c[0].sgnd;
    }
  }
  image->color_space = OPJ_CLRSPC_SRGB;
}

// Adds planes 1 and 2 with the geometry of plane 0 so a grey image can
// take an RGB result; a grey image's alpha plane moves to the fourth place.
bool WidenToThree(opj_image_t* image) {
  if (image->numcomps >= 3) return true;
  // Grey alone grows to 3 planes, grey with alpha to 4.
  const OPJ_UINT32 total = image->numcomps == 2 ? 4 : 3;
  auto* comps = static_cast<opj_image_comp_t*>(calloc(total, sizeof(opj_image_comp_t)));
  if (!comps) return false;
  // The structures are copied with their data pointers, so the planes change hands without being
  // duplicated, and further down just the old array is freed.
  comps[0] = image->comps[0];
  if (total == 4) comps[3] = image->comps[1];
  const size_t count = size_t(image->comps[0].w) * image->comps[0].h;
  for (int k = 1; k <= 2; ++k) {
    // This also copies plane 0's data pointer, which has to be replaced before anything could free
    // it twice.
    comps[k] = image->comps[0];
    comps[k].alpha = 0;
    comps[k].data = static_cast<OPJ_INT32*>(opj_image_data_alloc(count * sizeof(OPJ_INT32)));
    if (!comps[k].data) {
      // On failure just the new plane and array are given back; the image keeps its old array and
      // stays usable.
      if (k == 2) opj_image_data_free(comps[1].data);
      free(comps);
      return false;
    }
    memset(comps[k].data, 0, count * sizeof(OPJ_INT32));
  }
  free(image->comps);
  image->comps = comps;
  image->numcomps = total;
  return true;
}

void ApplyIcc(opj_image_t* image) {
  std::unique_ptr<void, int (*)(cmsHPROFILE)> in(
      cmsOpenProfileFromMem(image->icc_profile_buf, image->icc_profile_len), cmsCloseProfile);
  // A profile that cannot be opened is ignored: the image keeps its samples and Pack still runs.
  // The other early returns below work the same way.
  if (!in) return;
  std::unique_ptr<void, int (*)(cmsHPROFILE)> out(cmsCreate_sRGBProfile(), cmsCloseProfile);
  if (!out) return;
  opj_image_comp_t& c0 = image->comps[0];
  const cmsColorSpaceSignature space = cmsGetColorSpace(in.get());
  const int prec = static_cast<int>(c0.prec);
  bool wide;
  cmsUInt32Number inType, outType;
  int inChannels;
  // The profile's colour space, not the image's, picks the sample layout. RGB of up to 8 bits uses
  // the 8-bit transform and deeper RGB the 16-bit one, while grey goes through 8 bits at any
  // accepted depth.
  if (space == cmsSigRgbData) {
    wide = prec > 8;
    inType = wide ? TYPE_RGB_16 : TYPE_RGB_8;
    outType = inType;
    inChannels = 3;
  } else if (space == cmsSigGrayData) {
    wide = false;
    inType = TYPE_GRAY_8;
    outType = TYPE_RGB_8;
    inChannels = 1;
  } else if (space == cmsSigYCbCrData) {
    // 16-bit samples whatever the precision: each is scaled to 16 bits.
    wide = true;
    inType = TYPE_YCbCr_16;
    outType = TYPE_RGB_16;
    inChannels = 3;
  } else {
    return;
  }
  // A profile asking for more channels than the image has cannot be applied.
  if (image->numcomps < static_cast<OPJ_UINT32>(inChannels) || prec < 1 || prec > 16) return;
  const size_t count = size_t(c0.w) * c0.h;
  for (int k = 0; k < inChannels; ++k)
    if (!Covers(image->comps[k], c0.w, c0.h)) return;
  std::unique_ptr<void, void (*)(cmsHTRANSFORM)> transform(
      cmsCreateTransform(in.get(), inType, out.get(), outType, cmsGetHeaderRenderingIntent(in.get()), 0),
      cmsDeleteTransform);
  if (!transform) return;
  // Widening waits until the transform exists, so a failed transform leaves a grey image with its
  // one or two planes.
  if (inChannels == 1 && !WidenToThree(image)) return;
  // WidenToThree may have freed the array c0 refers to, so the planes are fetched again and c0
  // must not be used from here on.
  opj_image_comp_t* c = image->comps;
  const int64_t maximum = (int64_t(1) << prec) - 1;
  const int64_t top = wide ? 65535 : 255;
  // Samples are scaled to the transform's range and back.
  auto toRange = [&](int32_t v) {
    // Samples outside the range are clamped first, as the narrowing casts below would wrap them.
    int64_t s = v < 0 ? 0 : v > maximum ? maximum : v;
    // Half the divisor is added to round to nearest. For 10 bits, 512 becomes (512 * 65535 + 511)
    // / 1023 = 32800, and fromRange turns 32800 back into 512.
    if (wide || prec != 8) s = (s * top + maximum / 2) / maximum;
    return s;
  };
  auto fromRange = [&](int64_t s) { return static_cast<OPJ_INT32>((s * maximum + top / 2) / top); };
  if (wide) {
    std::vector<uint16_t> in16(count * inChannels), out16(count * 3);
    for (size_t i = 0; i < count; ++i)
      for (int k = 0; k < inChannels; ++k) in16[i * inChannels + k] = static_cast<uint16_t>(toRange(c[k].data[i]));
    cmsDoTransform(transform.get(), in16.data(), out16.data(), static_cast<cmsUInt32Number>(count));
    for (size_t i = 0; i < count; ++i)
      for (int k = 0; k < 3; ++k) c[k].data[i] = fromRange(out16[i * 3 + k]);
  } else {
    std::vector<uint8_t> in8(count * inChannels), out8(count * 3);
    for (size_t i = 0; i < count; ++i)
      for (int k = 0; k < inChannels; ++k) in8[i * inChannels + k] = static_cast<uint8_t>(toRange(c[k].data[i]));
    cmsDoTransform(transform.get(), in8.data(), out8.data(), static_cast<cmsUInt32Number>(count));
    // The results overwrite planes 0 to 2; a fourth plane, such as alpha, is left as it was.
    for (size_t i = 0; i < count; ++i)
      for (int k = 0; k < 3; ++k) c[k].data[i] = fromRange(out8[i * 3 + k]);
  }
  image->color_space = OPJ_CLRSPC_SRGB;
}

uint8_t ToByte(const opj_image_comp_t& c, int32_t raw) {
  const int64_t v = Unsigned(c, raw);
  const int prec = static_cast<int>(c.prec);
  if (prec < 8) return static_cast<uint8_t>(v << (8 - prec));
  if (prec == 8) return static_cast<uint8_t>(v);
  // The highest dropped bit rounds the value up, which can overshoot: 12-bit 4095 gives 255 + 1 =
  // 256, so the result is clamped to 255.
  int64_t s = (v >> (prec - 8)) + ((v >> (prec - 9)) & 1);
  return static_cast<uint8_t>(s < 0 ? 0 : s > 255 ? 255 : s);
}

// The samples the decoded planes will hold, four bytes each, counting the
// two planes a grey picture gains for a colour profile.
int64_t PlaneSamples(const opj_image_t& image) {
  int64_t total = 0;
  for (OPJ_UINT32 k = 0; k < image.numcomps; ++k) {
    const opj_image_comp_t& c = image.comps[k];
    // A step of 0 is counted as 1 to avoid dividing by zero.
    const int64_t dx = c.dx ? c.dx : 1, dy = c.dy ? c.dy : 1;
    // Sizes round up: an extent of 5 with a step of 2 needs 3 samples.
    const int64_t plane = ((int64_t(image.x1) - image.x0 + dx - 1) / dx) * ((int64_t(image.y1) - image.y0 + dy - 1) / dy);
    // With one or two planes, plane 0 counts three times, for the two planes WidenToThree may add.
    total += plane * (k == 0 && image.numcomps <= 2 ? 3 : 1);
    // Once over the limit the exact total no longer matters, and stopping keeps the sum from
    // growing further.
    if (total > kCaJp2MaxSamples) break;
  }
  return total;
}

CCA_Dib* Pack(const opj_image_t* image) {
  const opj_image_comp_t* c = image->comps;
  const int n = static_cast<int>(image->numcomps);
  // Plane 0 must span the image from the origin at full resolution: with x0 10 and x1 100 it is 90
  // wide and the image is refused.
  bool ok = n >= 1 && c[0].w == image->x1 && c[0].h == image->y1 && c[0].prec >= 1 && c[0].prec <= 31;
  // Only the planes that are packed are looked at: five or more give four.
  const int used = n > 4 ? 4 : n;
  for (int k = 0; ok && k < used; ++k)
    ok = c[k].dx == c[0].dx && c[k].dy == c[0].dy && c[k].prec == c[0].prec && Covers(c[k], c[0].w, c[0].h);
  const int width = static_cast<int>(c[0].w), height = static_cast<int>(c[0].h);
  // Indexed by the number of packed planes. Entry 0 is a filler, since ok is already false for no
  // planes and is tested first.
  static const int kFormat[5] = {0, CA_DIB_INDEX8, CA_DIB_ARGB, CA_DIB_RGB, CA_DIB_RGB32};
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  if (!ok || !CA_DecodeSizeFits(width, height, kFormat[used]) || !dib->Create(width, height, kFormat[used])) {
    fprintf(stderr, "[ERROR] failed to decode image\n");
    return nullptr;
  }
  // Bytes the loops below do not write, such as padding at the row ends, stay 0xFF.
  memset(dib->GetBuffer(), 0xFF, size_t(dib->GetPitch()) * height);
  const int stride = dib->GetBPP() / 8;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = dib->GetScanline(y);
    const size_t row = size_t(y) * c[0].w;
    for (int x = 0; x < width; ++x) {
      uint8_t* p = out + size_t(x) * stride;
      if (used == 2) {  // grey with alpha
        p[0] = p[1] = p[2] = ToByte(c[0], c[0].data[row + x]);
        p[3] = ToByte(c[1], c[1].data[row + x]);
        continue;
      }
      for (int k = 0; k < used; ++k) {
        // Colour planes come as red, green, blue but are stored as blue, green, red, so planes 0
        // and 2 change places; a single grey plane and the fourth plane keep theirs.
        const int place = used >= 3 && k == 0 ? 2 : used >= 3 && k == 2 ? 0 : k;
        p[place] = ToByte(c[k], c[k].data[row + x]);
      }
    }
  }
  return dib.release();
}

}  // namespace

// Tells a boxed file from a bare codestream by the first 12 bytes and puts the reader back, so
// decoding starts at the same byte. The JP2 signature is accepted with or without its leading
// eight bytes of box header. A stream with fewer than 12 bytes left counts as unknown.
OPJ_CODEC_FORMAT CA_DetectJp2Format(ICA_StreamReader* reader) {
  static const uint8_t kJp2Box[12] = {0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};
  static const uint8_t kJp2Magic[4] = {0x0D, 0x0A, 0x87, 0x0A};
  static const uint8_t kJ2k[4] = {0xFF, 0x4F, 0xFF, 0x51};
  uint8_t head[12];
  const int position = reader->GetPosition();
  const bool read = reader->ReadBlock(head, 12);
  reader->SetPosition(position);
  if (!read) return OPJ_CODEC_UNKNOWN;
  if (!memcmp(head, kJp2Box, 12) || !memcmp(head, kJp2Magic, 4)) return OPJ_CODEC_JP2;
  if (!memcmp(head, kJ2k, 4)) return OPJ_CODEC_J2K;
  return OPJ_CODEC_UNKNOWN;
}

CCA_Jp2Decoder::~CCA_Jp2Decoder() { Release(); }

// Called from the failure paths, after a decode and by the destructor, so it has to cope with
// members that are already null.
void CCA_Jp2Decoder::Release() {
  if (m_stream) opj_stream_destroy(m_stream);
  if (m_codec) opj_destroy_codec(m_codec);
  if (m_image) opj_image_destroy(m_image);
  m_stream = nullptr;
  m_codec = nullptr;
  m_image = nullptr;
}

int CCA_Jp2Decoder::LoadStream(ICA_StreamReader* reader, int restorePosition) {
  // A set m_stream marks a load in progress, and a second one is refused; after Release the
  // decoder can be loaded again.
  if (!reader || m_stream) return 0;
  KeepReader(reader, restorePosition);
  m_stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
  if (!m_stream) {
    fprintf(stderr, "ERROR -> failed to create the stream from the file\n");
    return 0;
  }
  // The null free function leaves the reader with its owner when the stream is destroyed.
  opj_stream_set_user_data(m_stream, reader, nullptr);
  opj_stream_set_user_data_length(m_stream, static_cast<OPJ_UINT64>(reader->GetSize()));
  opj_stream_set_read_function(m_stream, Read);
  opj_stream_set_skip_function(m_stream, Skip);
  opj_stream_set_seek_function(m_stream, Seek);
  opj_set_default_decoder_parameters(&m_parameters);
  // Zero asks for full resolution here, and for all quality layers in cp_layer.
  m_parameters.cp_reduce = 0;
  m_parameters.cp_layer = 0;
  const OPJ_CODEC_FORMAT format = CA_DetectJp2Format(reader);
  if (format == OPJ_CODEC_UNKNOWN) {
    fprintf(stderr, "ERROR -> Not a valid JPEG2000 file!\n");
    Release();
    return 0;
  }
  m_parameters.decod_format = format == OPJ_CODEC_JP2 ? 1 : 0;
  m_codec = opj_create_decompress(format);
  if (!m_codec) {
    Release();
    return 0;
  }
  opj_set_info_handler(m_codec, Info, nullptr);
  opj_set_warning_handler(m_codec, Warning, nullptr);
  opj_set_error_handler(m_codec, Error, nullptr);
  if (!opj_setup_decoder(m_codec, &m_parameters)) {
    fprintf(stderr, "ERROR -> j2k_dump: failed to setup the decoder\n");
    Release();
    return 0;
  }
  if (!opj_read_header(m_stream, m_codec, &m_image) || !m_image) {
    fprintf(stderr, "ERROR -> j2k_to_image: failed to read the header\n");
    Release();
    return 0;
  }
  // The planes are allocated when decoding: the area and the samples must
  // meet the ceiling now.
  if (m_image->numcomps < 1 || !CA_DecodeSizeFits(m_image->x1, m_image->y1, CA_DIB_RGB32) ||
      PlaneSamples(*m_image) > kCaJp2MaxSamples) {
    Release();
    return 0;
  }
  return 1;
}

// The size is known from a successful LoadStream until GetBitmap, which releases the image on its
// way out, so read it before decoding.
int CCA_Jp2Decoder::GetWidth() { return m_image ? static_cast<int>(m_image->x1) : 0; }
int CCA_Jp2Decoder::GetHeight() { return m_image ? static_cast<int>(m_image->y1) : 0; }

void CCA_Jp2Decoder::GetResolution(int* xDpi, int* yDpi) { NoResolution(xDpi, yDpi); }

CCA_Dib* CCA_Jp2Decoder::GetBitmap() {
  if (!m_image || !m_codec || !m_stream) {
    Release();
    return nullptr;
  }
  // Four zeros select the whole image.
  if (!opj_set_decode_area(m_codec, m_image, 0, 0, 0, 0)) {
    fprintf(stderr, "ERROR -> opj_decompress: failed to set the decoded area\n");
    Release();
    return nullptr;
  }
  if (!opj_decode(m_codec, m_stream, m_image) || !opj_end_decompress(m_codec, m_stream)) {
    fprintf(stderr, "ERROR -> opj_decompress: failed to decode image!\n");
    Release();
    return nullptr;
  }
  opj_stream_destroy(m_stream);
  m_stream = nullptr;
  opj_image_t* image = m_image;
  opj_image_comp_t* c = image->comps;
  // Three planes with a horizontally subsampled second plane are taken as sYCC even if the file
  // does not say so, since RGB planes would normally share one size.
  if (image->color_space != OPJ_CLRSPC_SYCC && image->numcomps == 3 && c[0].dx == c[0].dy && c[1].dx != 1)
    image->color_space = OPJ_CLRSPC_SYCC;
  else if (image->numcomps <= 2)
    image->color_space = OPJ_CLRSPC_GRAY;
  // This runs before ApplyIcc because the profile step needs planes of equal size, which
  // subsampled chroma gets here.
  if (image->color_space == OPJ_CLRSPC_SYCC && image->numcomps >= 3 && c[0].dx == 1 && c[0].dy == 1)
    SyccToRgb(image);
  if (image->icc_profile_buf && image->icc_profile_len) ApplyIcc(image);
  CCA_Dib* dib = Pack(image);
  // Pack has copied the samples into the bitmap, so the planes can go.
  Release();
  return dib;
}

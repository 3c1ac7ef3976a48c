// Decoding and encoding a 2480 x 3508 page (A4 at 300 dpi) as JPEG, and
// encoding it as a Group 4 TIFF, through the converter's codecs and
// through the bare libjpeg-turbo and libtiff calls on the same buffers;
// and encoding it as JBIG2 beside jbig2dec reading the result.
// Each iteration runs both; the counters give both times and the ratio
// ours / bare (aim: within 1.2).
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>
#include <jpeglib.h>
#include <tiffio.h>

extern "C" {
#include <jbig2.h>
}

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ca_stream.h"
#include "base/cca_codec_module.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/codec/ca_image_codec.h"
#include "base/codec/ica_image_encoder.h"

namespace {

using ck_bench::Compare;

// Builds one synthetic colour page and its black-and-white version on first use, then times the
// converter's codecs against direct library calls on them. The encoders go through OurEncode,
// which picks a codec by number and writes to memory, while the bare functions also work in
// memory, so no disk access enters the times. Inputs are prepared before Compare starts its clock.
// The converter's side needs the CCA_Context that main creates before the benchmarks run and
// destroys after them.
constexpr int kWidth = 2480, kHeight = 3508;

// A page: white paper, rows of dark "words", a photograph in the middle.
const CCA_Dib& ColourPage() {
  // The page is never deleted, so the returned reference stays valid to the end of the process and
  // no destructor runs after main has destroyed the context.
  static CCA_Dib* page = [] {
    CCA_Dib* dib = new CCA_Dib();
    dib->Create(kWidth, kHeight, CA_DIB_RGB);
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = dib->GetScanline(y);
      for (int x = 0; x < kWidth; ++x) {
        uint8_t v = 250;
        const bool photo = y > 1200 && y < 2200 && x > 400 && x < 2080;
        // Text lines are 30 rows high and repeat every 60. Words are six 23-pixel cells followed
        // by one blank cell: x = 322 to 344 gives 322 / 23 = 14, a multiple of 7, so it stays
        // white, and x = 345 to 482 is dark.
        if (!photo && (y % 60) < 30 && ((x / 23) % 7) != 0 && x > 200 && x < 2280) v = 30;
        uint8_t* p = row + x * 3;
        if (photo) {
          // The first two channels wrap modulo 256, which puts sharp jumps into the smooth
          // gradient: at x = y = 2000 the first is 285 + 181 = 466, stored as 210. The third runs
          // from 108 down to 31 and does not wrap.
          p[0] = static_cast<uint8_t>(x / 7 + y / 11);
          p[1] = static_cast<uint8_t>((x * y) >> 12);
          p[2] = static_cast<uint8_t>(200 - y / 13);
        } else {
          p[0] = p[1] = p[2] = v;
        }
      }
    }
    return dib;
  }();
  return *page;
}

const CCA_Dib& BlackWhitePage() {
  static CCA_Dib* page = CA_BinarizeImage(&ColourPage(), 0);
  return *page;
}

// ---- the bare library calls ----

std::vector<uint8_t> BareJpegEncode(const CCA_Dib& page) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  // jpeg_set_defaults needs an input colour space to choose the file's own, YCbCr for RGB input.
  // Changing it to BGR afterwards affects only how the rows are read, matching the byte order of
  // the page's scanlines.
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_quality(&info, 94, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = page.GetScanline(static_cast<int>(info.next_scanline));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // jpeg_mem_dest allocated this buffer with malloc and jpeg_destroy_compress does not release it,
  // so it is copied out and then freed here.
  std::vector<uint8_t> bytes(out, out + size);
  free(out);
  return bytes;
}

// Decodes into a new buffer, as a caller decoding a new picture does.
std::unique_ptr<uint8_t[]> BareJpegDecode(const std::vector<uint8_t>& bytes) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes.data(), bytes.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  // The output size is settled only after jpeg_start_decompress. Here a row takes 2480 * 3 = 7440
  // bytes, without padding, and the buffer is left uninitialised because every row is decoded into
  // it.
  const size_t stride = static_cast<size_t>(info.output_width) * 3;
  std::unique_ptr<uint8_t[]> pixels(new uint8_t[stride * info.output_height]);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.get() + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return pixels;
}

// libtiff writing into a growing memory buffer.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

// Overwrites in place and grows the buffer only past its end: 100 bytes at position 8 of a 50-byte
// file make it 108 long. libtiff relies on the overwriting when it goes back to fill in the
// directory offset in the header.
tmsize_t MemWrite(thandle_t h, void* buf, tmsize_t n) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  if (f->position + n > f->bytes.size()) f->bytes.resize(f->position + n);
  std::memcpy(f->bytes.data() + f->position, buf, n);
  f->position += n;
  return n;
}
tmsize_t MemRead(thandle_t, void*, tmsize_t) { return 0; }
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  MemoryFile* f = static_cast<MemoryFile*>(h);
  const size_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->position : f->bytes.size();
  f->position = base + static_cast<size_t>(off);
  // A seek past the end extends the file with zeros, so the position never lies beyond the buffer.
  if (f->position > f->bytes.size()) f->bytes.resize(f->position);
  return f->position;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<MemoryFile*>(h)->bytes.size(); }
// Returning 0 tells libtiff that the file cannot be mapped.
int MemMap(thandle_t, void**, toff_t*) { return 0; }
void MemUnmap(thandle_t, void*, toff_t) {}

size_t BareGroup4(const CCA_Dib& page) {
  MemoryFile file;
  TIFF* tif = TIFFClientOpen("", "wb", &file, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The strip size is worked out from the width and depth set above: a row is 2480 / 8 = 310
  // bytes, and libtiff's default of about 8 KB per strip gives 26 rows.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  for (int y = 0; y < kHeight; ++y) TIFFWriteScanline(tif, page.GetScanline(y), y, 0);
  TIFFWriteDirectory(tif);
  // Closing frees libtiff's state but not the buffer, which belongs to the local MemoryFile, so
  // its size can still be read.
  TIFFClose(tif);
  return file.bytes.size();
}

// ---- ours ----

size_t OurEncode(int type, const CCA_Dib& page) {
  // Encoder and writer are made anew on each call, so their setup counts in our time. A failed
  // encode gives 0 bytes.
  std::unique_ptr<ICA_ImageEncoder> encoder(CCA_Context::Get()->GetCodecModule()->CreateImageEncoder(type));
  std::unique_ptr<ICA_StreamWriter> writer(CA_CreateMemoryStreamWriter());
  if (!encoder->Encode(const_cast<CCA_Dib*>(&page), writer.get())) return 0;
  return static_cast<size_t>(writer->GetSize());
}

void BM_JpegEncodePage(benchmark::State& state) {
  const CCA_Dib& page = ColourPage();
  Compare(
      state, [&] { benchmark::DoNotOptimize(OurEncode(3, page)); },
      [&] { benchmark::DoNotOptimize(BareJpegEncode(page).size()); });
}

void BM_JpegDecodePage(benchmark::State& state) {
  const std::vector<uint8_t> jpeg = BareJpegEncode(ColourPage());
  Compare(
      state,
      [&] {
        std::unique_ptr<ICA_StreamReader> reader(
            CA_CreateMemoryStreamReader(jpeg.data(), static_cast<int>(jpeg.size()), false));
        std::unique_ptr<CCA_Dib> dib(CA_DecodeImage(reader.get(), 3));
        if (!dib) state.SkipWithError("decode");
      },
      [&] { benchmark::DoNotOptimize(BareJpegDecode(jpeg).get()); });
}

void BM_TiffGroup4Page(benchmark::State& state) {
  const CCA_Dib& page = BlackWhitePage();
  Compare(
      state, [&] { benchmark::DoNotOptimize(OurEncode(7, page)); },
      [&] { benchmark::DoNotOptimize(BareGroup4(page)); });
}

// The JBIG2 generic-region encoder against jbig2dec decoding the same file:
// the same arithmetic coding run backwards (aim: within 1.5).
size_t BareJbig2Decode(const std::string& file) {
  Jbig2Ctx* ctx = jbig2_ctx_new(nullptr, static_cast<Jbig2Options>(0), nullptr, nullptr, nullptr);
  jbig2_data_in(ctx, reinterpret_cast<const unsigned char*>(file.data()), file.size());
  Jbig2Image* page = jbig2_page_out(ctx);
  const size_t height = page ? page->height : 0;
  // The page was allocated through the context, so it has to be released before the context is
  // freed.
  if (page) jbig2_release_page(ctx, page);
  jbig2_ctx_free(ctx);
  return height;
}

void BM_Jbig2EncodePage(benchmark::State& state) {
  const CCA_Dib& page = BlackWhitePage();
  std::unique_ptr<ICA_StreamWriter> writer(CA_CreateMemoryStreamWriter());
  std::unique_ptr<ICA_ImageEncoder> encoder(CCA_Context::Get()->GetCodecModule()->CreateImageEncoder(5));
  encoder->Encode(const_cast<CCA_Dib*>(&page), writer.get());
  const std::string file(reinterpret_cast<const char*>(writer->GetBuffer()), writer->GetSize());
  // Checks before timing that jbig2dec gets a page of the full 3508 rows from our file; without a
  // page the height is 0. Pixels are not compared.
  if (BareJbig2Decode(file) != static_cast<size_t>(kHeight)) state.SkipWithError("jbig2dec");
  Compare(
      state, [&] { benchmark::DoNotOptimize(OurEncode(5, page)); },
      [&] { benchmark::DoNotOptimize(BareJbig2Decode(file)); }, "jbig2dec_ms");
}

BENCHMARK(BM_JpegEncodePage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodePage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffGroup4Page)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Jbig2EncodePage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // OurEncode reaches its codecs through CCA_Context::Get(), so the context must exist before the
  // first benchmark body runs.
  CCA_Context::Create();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CCA_Context::Destroy();
  return 0;
}

// What the decode ceiling costs on this machine: small crafted files that
// ask for as much as the ceiling lets through (a JBIG2 page and a region as
// large, a JPEG frame and a BMP of 96 Mi pixels held by a few kilobytes),
// beside the largest legitimate page, A3 at 600 dpi in colour as a JPEG.
// Each iteration decodes once through CA_DecodeImage; the aim is a couple
// of seconds at most.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/ca_stream.h"
#include "base/cca_codec_module.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/codec/ca_decode_limits.h"
#include "base/codec/ca_image_codec.h"
#include "base/codec/ica_image_encoder.h"

namespace {

// The largest square within the pixel ceiling.
constexpr uint32_t kSide = 10030;

void PutBe32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (24 - 8 * i));
}
void PutBe16(std::string& bytes, size_t at, uint32_t v) {
  bytes[at] = static_cast<char>(v >> 8);
  bytes[at + 1] = static_cast<char>(v);
}
void PutLe32(std::string& bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

std::string Encode(int type, CCA_Dib* dib) {
  std::unique_ptr<ICA_ImageEncoder> encoder(CCA_Context::Get()->GetCodecModule()->CreateImageEncoder(type));
  std::unique_ptr<ICA_StreamWriter> writer(CA_CreateMemoryStreamWriter());
  if (!encoder || !encoder->Encode(dib, writer.get())) return {};
  return std::string(reinterpret_cast<const char*>(writer->GetBuffer()), static_cast<size_t>(writer->GetSize()));
}

std::unique_ptr<CCA_Dib> Grey(int width, int height) {
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  dib->Create(width, height, CA_DIB_INDEX8);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) dib->GetScanline(y)[x] = static_cast<uint8_t>((x * 7 + y * 3) % 256);
  return dib;
}

// Our JBIG2 file of a small page, its page and generic region resized.
std::string Jbig2AtTheCeiling() {
  auto picture = Grey(29, 20);
  std::string file = Encode(5, picture.get());
  for (size_t at = 13; at + 11 <= file.size();) {
    const int type = static_cast<uint8_t>(file[at + 4]) & 0x3F;
    const size_t length = static_cast<uint8_t>(file[at + 7]) << 24 | static_cast<uint8_t>(file[at + 8]) << 16 |
                          static_cast<uint8_t>(file[at + 9]) << 8 | static_cast<uint8_t>(file[at + 10]);
    if (type == 48 || type == 38) {
      PutBe32(file, at + 11, kSide);
      PutBe32(file, at + 15, kSide);
    }
    at += 11 + length;
  }
  return file;
}

// An 8 x 8 grey JPEG on a frame at the ceiling, with a comment of the
// bytes such a frame needs to be read at all.
std::string JpegAtTheCeiling() {
  auto picture = Grey(8, 8);
  std::string file = Encode(3, picture.get());
  std::string comment = "\xFF\xFE";
  comment.resize(4 + 14000, 'c');
  PutBe16(comment, 2, 14002);
  file.insert(2, comment);
  const size_t sof = file.find("\xFF\xC0");
  PutBe16(file, sof + 5, kSide);
  PutBe16(file, sof + 7, kSide);
  return file;
}

// A 32-bit BMP at the ceiling holding one row.
std::string BmpAtTheCeiling() {
  std::string file(54 + 4 * kSide, '\x7F');
  std::memset(&file[0], 0, 54);
  file[0] = 'B';
  file[1] = 'M';
  PutLe32(file, 2, static_cast<uint32_t>(file.size()));
  PutLe32(file, 10, 54);
  PutLe32(file, 14, 40);
  PutLe32(file, 18, kSide);
  PutLe32(file, 22, kSide);
  file[26] = 1;
  file[28] = 32;
  return file;
}

// A 7016 x 9921 colour page (A3 at 600 dpi) as our JPEG encoder writes it.
std::string A3Jpeg() {
  std::unique_ptr<CCA_Dib> page(new CCA_Dib());
  page->Create(7016, 9921, CA_DIB_RGB);
  for (int y = 0; y < 9921; ++y) {
    uint8_t* row = page->GetScanline(y);
    for (int x = 0; x < 7016; ++x) {
      const bool ink = (y % 120) < 40 && ((x / 31) % 5) != 0;
      row[3 * x] = ink ? 20 : static_cast<uint8_t>(200 + x % 50);
      row[3 * x + 1] = ink ? 20 : static_cast<uint8_t>(220 + y % 30);
      row[3 * x + 2] = ink ? 30 : 240;
    }
  }
  return Encode(3, page.get());
}

void Decode(benchmark::State& state, const std::string& (*make)()) {
  CCA_Context::Create();
  const std::string& bytes = make();  // made once, outside the timing
  int64_t pixels = 0;
  for (auto _ : state) {
    std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(
        reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false));
    std::unique_ptr<CCA_Dib> dib(CA_DecodeImage(reader.get(), 0));
    if (!dib) {
      state.SkipWithError("refused");
      break;
    }
    pixels = int64_t(dib->GetWidth()) * dib->GetHeight();
  }
  state.counters["file_bytes"] = static_cast<double>(bytes.size());
  state.counters["pixels"] = static_cast<double>(pixels);
  CCA_Context::Destroy();
}

template <std::string (*Make)()>
const std::string& Cached() {
  static const std::string bytes = Make();
  return bytes;
}

void BM_Jbig2PageAndRegionAtTheCeiling(benchmark::State& state) { Decode(state, &Cached<Jbig2AtTheCeiling>); }
void BM_JpegFrameAtTheCeiling(benchmark::State& state) { Decode(state, &Cached<JpegAtTheCeiling>); }
void BM_BmpAtTheCeiling(benchmark::State& state) { Decode(state, &Cached<BmpAtTheCeiling>); }
void BM_A3At600DpiJpeg(benchmark::State& state) { Decode(state, &Cached<A3Jpeg>); }

BENCHMARK(BM_Jbig2PageAndRegionAtTheCeiling)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_JpegFrameAtTheCeiling)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BmpAtTheCeiling)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_A3At600DpiJpeg)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

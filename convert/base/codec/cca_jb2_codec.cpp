#include "base/codec/cca_jb2_codec.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <jbig2.h>
}

#include "base/cca_dib.h"
#include "base/codec/ca_decode_limits.h"
#include "base/codec/ca_image_codec.h"
#include "base/codec/ca_jb2_generic.h"
#include "base/codec/ca_jb2_segments.h"
#include "base/ica_stream_reader.h"
#include "base/ica_stream_writer.h"

namespace {

// jbig2dec's memory, counted over the whole decode: every block it takes
// (grown blocks by their growth) comes out of one budget, so symbol
// bitmaps, which no header announces, are bounded with the rest.
struct LimitedAllocator {
  Jbig2Allocator base;
  uint64_t budget = 0;
  uint64_t taken = 0;
};

constexpr size_t kHead = alignof(std::max_align_t);

// Room for what the headers announce (one bit per pixel), jbig2dec's copy
// of the bytes it is fed, and its coding contexts and symbol bitmaps.
uint64_t Budget(const CA_Jb2Plan& plan) {
  return uint64_t(plan.work) / 8 + 2 * uint64_t(plan.feed) + (uint64_t(8) << 20);
}

bool Take(LimitedAllocator* self, uint64_t more) {
  if (more > self->budget - self->taken) return false;
  self->taken += more;
  return true;
}

void* Alloc(Jbig2Allocator* a, size_t size) {
  auto* self = reinterpret_cast<LimitedAllocator*>(a);
  if (!Take(self, size)) return nullptr;
  auto* block = static_cast<uint8_t*>(malloc(size + kHead));
  if (!block) return nullptr;
  memcpy(block, &size, sizeof(size));
  return block + kHead;
}

void Free(Jbig2Allocator*, void* p) {
  if (p) free(static_cast<uint8_t*>(p) - kHead);
}

void* Realloc(Jbig2Allocator* a, void* p, size_t size) {
  if (!p) return Alloc(a, size);
  auto* self = reinterpret_cast<LimitedAllocator*>(a);
  uint8_t* block = static_cast<uint8_t*>(p) - kHead;
  size_t old;
  memcpy(&old, block, sizeof(old));
  if (size > old && !Take(self, size - old)) return nullptr;
  auto* grown = static_cast<uint8_t*>(realloc(block, size + kHead));
  if (!grown) return nullptr;
  memcpy(grown, &size, sizeof(size));
  return grown + kHead;
}

void Quiet(void*, const char*, Jbig2Severity, uint32_t) {}

struct Context {
  LimitedAllocator allocator{{Alloc, Free, Realloc}, 0, 0};
  Jbig2Ctx* ctx = nullptr;
  Jbig2Image* page = nullptr;
  ~Context() {
    if (page) jbig2_release_page(ctx, page);
    if (ctx) jbig2_ctx_free(ctx);
  }
};

}  // namespace

int CCA_Jb2Decoder::LoadStream(ICA_StreamReader* reader, int restorePosition) {
  KeepReader(reader, restorePosition);
  return 1;
}

void CCA_Jb2Decoder::GetResolution(int* xDpi, int* yDpi) { NoResolution(xDpi, yDpi); }

CCA_Dib* CCA_Jb2Decoder::GetBitmap() {
  std::vector<uint8_t> copy;
  int size = 0;
  const uint8_t* bytes = ReadRest(copy, &size);
  if (!bytes) return nullptr;
  // File mode: a stream without the file header is refused, and so is one
  // that ends before its first page does or asks for more than the
  // ceiling; jbig2dec then reads only through that page.
  CA_Jb2Plan plan;
  if (!CA_PlanJbig2(bytes, static_cast<size_t>(size), &plan)) return nullptr;
  Context c;
  c.allocator.budget = Budget(plan);
  c.ctx = jbig2_ctx_new(&c.allocator.base, static_cast<Jbig2Options>(0), nullptr, Quiet, nullptr);
  if (!c.ctx) return nullptr;
  if (jbig2_data_in(c.ctx, bytes, plan.feed) < 0) return nullptr;
  c.page = jbig2_page_out(c.ctx);
  if (!c.page || !c.page->data) return nullptr;
  const int64_t width = c.page->width, height = c.page->height;
  if (!CA_DecodeSizeFits(width, height, CA_DIB_INDEX1)) return nullptr;
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  if (!dib->Create(static_cast<int>(width), static_cast<int>(height), CA_DIB_INDEX1)) return nullptr;
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  for (int64_t y = 0; y < height; ++y)
    memcpy(dib->GetScanline(static_cast<int>(y)), c.page->data + static_cast<size_t>(y) * c.page->stride, rowBytes);
  const uint32_t palette[2] = {0xFFFFFFFF, 0xFF000000};
  dib->SetPalette(palette, 2);
  m_width = static_cast<int>(width);
  m_height = static_cast<int>(height);
  return dib.release();
}

int CCA_Jb2Encoder::Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) {
  if (!bitmap || !writer) return 0;
  std::unique_ptr<CCA_Dib> bilevel(CA_BinarizeImage(bitmap, 0));
  if (!bilevel || !bilevel->GetBuffer()) return 0;
  // The binarised bitmap has 0 for black; JBIG2 has 1.
  const size_t pitch = bilevel->GetPitch();
  const int height = bilevel->GetHeight();
  std::vector<uint8_t> rows(pitch * static_cast<size_t>(height));
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(~bilevel->GetBuffer()[i]);
  const std::vector<uint8_t> file =
      CA_EncodeJbig2Page(rows.data(), static_cast<int>(pitch), bilevel->GetWidth(), height);
  if (file.empty() || file.size() > 0x7FFFFFFF) return 0;
  return writer->WriteBlock(file.data(), static_cast<int>(file.size())) ? 1 : 0;
}

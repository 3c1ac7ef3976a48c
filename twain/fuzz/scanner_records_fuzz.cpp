// What a source hands the library, arbitrary: capability containers, DIB
// headers in front of their bits (and the pages read from them), and
// memory-transfer strip records. Every read the library makes of them must
// stay inside the memory it was given.
// Run: build-fuzz/fuzz/velmora_scanner_records_fuzz -max_total_time=60
#include "cap_containers.h"
#include "dib_file.h"
#include "page_from_dib.h"
#include "strip_check.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

template <class T>
T Take(const uint8_t*& data, size_t& size) {
  T v{};
  size_t n = size < sizeof v ? size : sizeof v;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

void Containers(const uint8_t* data, size_t size) {
  uint16_t conType = Take<uint16_t>(data, size);
  uint32_t index = Take<uint32_t>(data, size);
  std::vector<uint8_t> block(data, data + size);  // exactly the container, so overreads show
  TW_UINT32 value = 0;
  velmora::ReadCurrentValue(conType, block.data(), block.size(), &value);
  const uint8_t* element = velmora::EnumerationElement(block.data(), block.size(), index);
  if (element) {
    size_t width = velmora::itemTypeSize(static_cast<TW_UINT16>(block[0] | block[1] << 8));
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < width; ++i) sink = sink ^ element[i];
  }
}

void Dib(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(data, data + size);
  velmora::DibLayout layout;
  if (block.empty() || !velmora::PrepareDib(block.data(), block.size(), &layout)) return;
  static FILE* sink = fopen("/dev/null", "wb");
  velmora::WriteBmp(sink, block.data(), layout);
  // What a name other than .bmp makes of the bitmap, and back.
  velmora::PageImage page;
  if (velmora::PageFromDib(block.data(), layout, 100, &page)) velmora::DibFromPage(page);
}

void Strip(const uint8_t* data, size_t size) {
  TW_IMAGEMEMXFER strip{};
  strip.BytesPerRow = Take<uint32_t>(data, size);
  strip.Rows = Take<uint32_t>(data, size);
  strip.Memory.Length = Take<uint32_t>(data, size);
  int32_t nBytePerRow = Take<int32_t>(data, size);
  int32_t imageLength = Take<int32_t>(data, size);
  uint32_t bufferLength = Take<uint16_t>(data, size);  // a lent buffer of up to 64 KiB
  std::vector<uint8_t> buffer(bufferLength);
  if (!velmora::StripIsSound(strip, bufferLength, nBytePerRow, imageLength)) return;
  // What the memory transfer then copies out, row by row.
  std::vector<uint8_t> row(static_cast<size_t>(nBytePerRow));
  for (uint32_t r = 0; r < strip.Rows; ++r)
    std::memcpy(row.data(), buffer.data() + static_cast<size_t>(r) * strip.BytesPerRow, row.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t kind = data[0] % 3;
  ++data;
  --size;
  if (kind == 0) Containers(data, size);
  if (kind == 1) Dib(data, size);
  if (kind == 2) Strip(data, size);
  return 0;
}

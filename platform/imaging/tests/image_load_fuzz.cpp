// Any bytes given to the picture loader either load or fail; none crash.
#include <w32/imaging.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Pictures of up to 16 million pixels: what the decoders then allocate
// stays below the fuzzer's 256 MB memory limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("W32_MAX_IMAGE_PIXELS", "16000000", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  w32::Image image;
  // Saving a picture of millions of pixels only slows the search down.
  if (SUCCEEDED(image.LoadFromMemory(data, size)) &&
      static_cast<int64_t>(image.GetWidth()) * image.GetHeight() <= (1 << 20)) {
    std::vector<uint8_t> out;
    image.SaveToMemory(&out, w32::ImageFormat::Png);
  }
  return 0;
}

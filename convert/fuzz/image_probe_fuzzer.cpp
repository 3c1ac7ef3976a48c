// What ImagetoOfd reads of a source image without Qt: a JPEG's header and
// compressed data, a TIFF's directories. The bytes go through a file, as
// a caller's image does.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "image_source_probe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    char pattern[] = "/tmp/image_probe_fuzzXXXXXX";
    const int fd = mkstemp(pattern);
    if (fd >= 0) close(fd);
    return std::string(pattern);
  }();
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);
  JpegFacts jpeg;
  ReadJpegFacts(path, &jpeg);
  TiffFacts tiff;
  ReadTiffFacts(path, &tiff);
  return 0;
}

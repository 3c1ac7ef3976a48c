// CTiffWriter: one memory-transfer image as a single-page, uncompressed,
// single-strip little-endian TIFF file: a 174-byte header (file header, a
// directory of twelve entries, two resolutions), then the rows.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace velmora {

class CTiffWriter {
 public:
  static constexpr int kHeaderSize = 174;

  struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
  };

  CTiffWriter(const std::string& filename, int32_t width, int32_t height, int32_t bitsPerPixel,
              int32_t bytesPerRow);
  virtual ~CTiffWriter();
  CTiffWriter(const CTiffWriter&) = delete;
  CTiffWriter& operator=(const CTiffWriter&) = delete;

  // Writes the header at offset 0 (creating or emptying the file on the
  // first call). False when the file cannot be created.
  bool writeHeader();
  // Appends `count` bytes at the next data offset; false without an open file.
  bool writeData(const void* bytes, uint32_t count);
  void close();

  std::string buildHeader() const;

  std::string m_filename;
  int32_t m_nextOffset = 0;
  uint32_t m_xResolution[2] = {100, 1};
  uint32_t m_yResolution[2] = {100, 1};
  Entry m_tags[12];
  std::unique_ptr<std::ofstream> m_file;

 private:
  // Where the stream stands, so a write at that offset needs no seek (a
  // seek flushes the stream's buffer).
  int64_t m_streamOffset = -1;
  // The stream's own buffer: rows arrive a few KiB at a time.
  std::unique_ptr<char[]> m_buffer;
};

}  // namespace velmora

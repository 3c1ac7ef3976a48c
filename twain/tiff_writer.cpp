/*
 * Writes one uncompressed image as a little-endian TIFF whose layout is fixed in advance, so no
 * offset has to be patched later. The constructor fills the directory from the image's size and
 * depth, writeHeader puts it at the start of the file, and writeData appends rows behind it.
 * Callers set the resolutions between construction and writeHeader, since they are read when the
 * header is built. m_nextOffset says where data goes next, m_streamOffset where the stream really
 * stands.
 */
#include "tiff_writer.h"

#include <w32/path.h>

namespace velmora {
namespace {

constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;
// 8 bytes of file header, 2 of entry count, 12 entries of 12 and a 4-byte link make 158; the first
// resolution takes 8 more.
constexpr uint32_t kXResolutionOffset = 158, kYResolutionOffset = 166;

void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

CTiffWriter::CTiffWriter(const std::string& filename, int32_t width, int32_t height, int32_t bitsPerPixel,
                         int32_t bytesPerRow)
    : m_filename(filename) {
  bool colour = bitsPerPixel == 24;
  uint32_t w = static_cast<uint32_t>(width), h = static_cast<uint32_t>(height);
  m_tags[0] = {256, kLong, 1, w};
  m_tags[1] = {257, kLong, 1, h};
  m_tags[2] = {258, kShort, 1, colour ? 8u : static_cast<uint32_t>(bitsPerPixel)};
  m_tags[3] = {259, kShort, 1, 1};
  m_tags[4] = {262, kShort, 1, colour ? 2u : 1u};
  m_tags[5] = {273, kShort, 1, static_cast<uint32_t>(kHeaderSize)};
  m_tags[6] = {277, kShort, 1, colour ? 3u : 1u};
  m_tags[7] = {278, kLong, 1, h};
  m_tags[8] = {279, kLong, 1, h * static_cast<uint32_t>(bytesPerRow)};
  m_tags[9] = {282, kRational, 1, kXResolutionOffset};
  m_tags[10] = {283, kRational, 1, kYResolutionOffset};
  m_tags[11] = {296, kShort, 1, 2};
}

// Members are destroyed in reverse order, m_buffer before m_file, so the stream must be flushed
// and gone before its buffer is.
CTiffWriter::~CTiffWriter() { close(); }

void CTiffWriter::close() {
  if (m_file && m_file->is_open()) m_file->close();
  m_file.reset();
  m_streamOffset = -1;
}

std::string CTiffWriter::buildHeader() const {
  std::string out;
  out += "II";
  Put16(&out, 42);
  Put32(&out, 8);
  Put16(&out, 12);
  for (const Entry& e : m_tags) {
    Put16(&out, e.tag);
    Put16(&out, e.type);
    Put32(&out, e.count);
    if (e.type == kShort) {
      Put16(&out, static_cast<uint16_t>(e.value));
      // A SHORT sits in the first half of the four-byte field; the rest is padding.
      Put16(&out, 0);
    } else {
      Put32(&out, e.value);
    }
  }
  Put32(&out, 0);
  Put32(&out, m_xResolution[0]);
  Put32(&out, m_xResolution[1]);
  Put32(&out, m_yResolution[0]);
  Put32(&out, m_yResolution[1]);
  return out;
}

bool CTiffWriter::writeHeader() {
  if (!m_file) {
    constexpr size_t kBufferSize = 256 * 1024;
    m_file = std::make_unique<std::ofstream>();
    m_buffer = std::make_unique<char[]>(kBufferSize);
    m_file->rdbuf()->pubsetbuf(m_buffer.get(), kBufferSize);  // before open, to take effect
  }
  if (m_file->is_open()) {
    m_file->seekp(0);
  } else {
    m_file->open(w32::ToHostPath(m_filename), std::ios::binary | std::ios::out | std::ios::trunc);
  }
  std::string header = buildHeader();
  m_nextOffset = static_cast<int32_t>(header.size());
  if (!m_file->is_open()) return false;  // reported, so the transfer can stop
  m_file->write(header.data(), static_cast<std::streamsize>(header.size()));
  m_streamOffset = m_file->good() ? m_nextOffset : -1;
  return m_file->good();
}

bool CTiffWriter::writeData(const void* bytes, uint32_t count) {
  if (!m_file || !m_file->is_open() || !m_file->good()) return false;
  // After a header or a row both offsets agree and the seek, which would flush the buffer, is
  // skipped.
  if (m_streamOffset != m_nextOffset) m_file->seekp(m_nextOffset);
  m_file->write(static_cast<const char*>(bytes), count);
  m_nextOffset += static_cast<int32_t>(count);
  m_streamOffset = m_file->good() ? m_nextOffset : -1;
  return m_file->good();
}

}  // namespace velmora

/*
 * Reads blocks from a host file at the stdio position and can replace the first 32 bytes with a
 * copy decoded at opening. The constructor fixes the size and decodes that copy if asked;
 * ReadBlock then lays it over whatever part of a read touches those bytes. Callers must check
 * IsOpen first, since the position and read calls hand m_file to stdio without testing it.
 */
#include "base/cca_file_stream_reader.h"

#include <cstring>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

CCA_FileStreamReader::CCA_FileStreamReader(const char* hostPath, const char* fileName, bool header) {
  FILE* f = std::fopen(hostPath, "rb");
  if (!f) return;
  if (std::fseek(f, 0, SEEK_END) != 0) {
    std::fclose(f);
    return;
  }
  long size = std::ftell(f);
  if (size < 0 || size > INT32_MAX || std::fseek(f, 0, SEEK_SET) != 0) {
    // Beyond the 32-bit positions of the interface.
    std::fclose(f);
    return;
  }
  // Set only after the size checks, so an open reader has a size that fits an int.
  m_file = f;
  m_size = static_cast<int>(size);
  if (header) LoadHeader(fileName);
}

CCA_FileStreamReader::~CCA_FileStreamReader() {
  if (m_file) std::fclose(m_file);
}

void CCA_FileStreamReader::LoadHeader(const char* fileName) {
  if (!fileName || std::strlen(fileName) < 32 || m_size < 32) return;
  uint8_t key[16];
  for (int i = 0; i < 16; ++i) {
    int hi = HexValue(fileName[2 * i]);
    int lo = HexValue(fileName[2 * i + 1]);
    // One bad digit leaves m_hasHeader false, and reads then return the file's bytes as stored.
    if (hi < 0 || lo < 0) return;
    key[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  if (std::fread(m_header, 1, 32, m_file) != 32 || std::fseek(m_file, 0, SEEK_SET) != 0) return;
  for (int i = 0; i < 32; ++i) m_header[i] ^= key[i % 16];
  m_hasHeader = true;
}

int CCA_FileStreamReader::GetPosition() { return static_cast<int>(std::ftell(m_file)); }

bool CCA_FileStreamReader::SetPosition(int position) {
  if (position < 0) return false;
  return std::fseek(m_file, position, SEEK_SET) == 0;
}

bool CCA_FileStreamReader::ReadBlock(void* buffer, int count) {
  if (count < 0) return false;
  if (count == 0) return true;
  // Taken before fread moves the position, as the overlay below needs the starting offset.
  long pos = std::ftell(m_file);
  if (pos < 0) return false;
  if (std::fread(buffer, 1, static_cast<size_t>(count), m_file) != static_cast<size_t>(count))
    return false;
  if (m_hasHeader && pos < 32) {
    // A read of 10 bytes at position 30 takes 2 from m_header and leaves the other 8 as read.
    const int n = static_cast<int>(32 - pos) < count ? static_cast<int>(32 - pos) : count;
    std::memcpy(buffer, m_header + pos, static_cast<size_t>(n));
  }
  return true;
}

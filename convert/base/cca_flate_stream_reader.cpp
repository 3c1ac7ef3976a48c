/*
 * Serves reads from a byte array in memory. ReadBlock is all or nothing: a refused call leaves
 * both the position and the caller's buffer unchanged.
 */
#include "base/cca_flate_stream_reader.h"

#include <cstring>

bool CCA_FlateStreamReader::SetPosition(int position) {
  if (position < 0 || position > m_bytes.GetSize()) return false;
  m_position = position;
  return true;
}

bool CCA_FlateStreamReader::ReadBlock(void* buffer, int count) {
  if (count < 0 || int64_t(m_position) + count > m_bytes.GetSize()) return false;
  if (count == 0) return true;
  std::memcpy(buffer, m_bytes.GetData() + m_position, static_cast<size_t>(count));
  m_position += count;
  return true;
}

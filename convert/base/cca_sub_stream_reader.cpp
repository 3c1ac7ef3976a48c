/*
 * Serves reads from a window by placing the parent at the window's offset plus its own position
 * before each read.
 */
#include "base/cca_sub_stream_reader.h"

bool CCA_SubStreamReader::SetPosition(int position) {
  if (position < 0 || position > m_size) return false;
  m_position = position;
  return true;
}

bool CCA_SubStreamReader::ReadBlock(void* buffer, int count) {
  // Summed in 64 bits so that a large count cannot wrap past the check; a refused or failed read
  // leaves m_position unchanged.
  if (count < 0 || int64_t(m_position) + count > m_size) return false;
  if (count == 0) return true;
  if (!m_parent->SetPosition(m_offset + m_position)) return false;
  if (!m_parent->ReadBlock(buffer, count)) return false;
  m_position += count;
  return true;
}

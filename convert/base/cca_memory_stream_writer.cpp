/*
 * Writes into a byte array at a movable position, overwriting what is there and growing the array
 * only when a write runs past its end.
 */
#include "base/cca_memory_stream_writer.h"

#include <cstring>

bool CCA_MemoryStreamWriter::SetPosition(int position) {
  if (position < 0 || position > m_bytes.GetSize()) return false;
  m_position = position;
  return true;
}

bool CCA_MemoryStreamWriter::WriteBlock(const void* bytes, int count) {
  if (count < 0 || int64_t(m_position) + count > INT32_MAX) return false;
  if (count == 0) return true;
  // With 5 bytes held and the position at 3, writing 4 gives end 7: two bytes are replaced and two
  // added.
  const int end = m_position + count;
  if (end > m_bytes.GetSize() && !m_bytes.SetSize(end)) return false;
  std::memmove(m_bytes.GetData() + m_position, bytes, static_cast<size_t>(count));
  m_position = end;
  return true;
}

ICA_StreamWriter* CCA_MemoryStreamWriter::Clone() {
  auto* clone = new CCA_MemoryStreamWriter();
  if (!clone->m_bytes.Append(m_bytes)) {
    delete clone;
    return nullptr;
  }
  clone->m_position = m_position;
  return clone;
}

uint8_t* CCA_MemoryStreamWriter::DetachBuffer() {
  m_position = 0;
  return m_bytes.DetachBuffer();
}

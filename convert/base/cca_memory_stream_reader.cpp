/*
 * Reads from a block of bytes that is either borrowed or owned. A borrowed block must outlive the
 * reader, while a clone gets its own copy and so does not depend on the source reader's block.
 */
#include "base/cca_memory_stream_reader.h"

#include <cstring>

#include "base/ca_memory.h"

CCA_MemoryStreamReader::CCA_MemoryStreamReader(const uint8_t* data, int size, bool takeOwnership)
    : m_data(data), m_size(size < 0 ? 0 : size), m_owns(takeOwnership) {}

CCA_MemoryStreamReader::~CCA_MemoryStreamReader() {
  if (m_owns) CA_Free(const_cast<uint8_t*>(m_data));
}

bool CCA_MemoryStreamReader::SetPosition(int position) {
  // Any position is allowed; reads beyond the end fail.
  m_position = position;
  return true;
}

bool CCA_MemoryStreamReader::ReadBlock(void* buffer, int count) {
  // SetPosition accepts negative and far positions, so the range is checked here; the 64-bit sum
  // keeps position plus count from overflowing.
  if (count < 0 || m_position < 0 || int64_t(m_position) + count > m_size) return false;
  if (count == 0) return true;
  std::memcpy(buffer, m_data + m_position, static_cast<size_t>(count));
  m_position += count;
  return true;
}

ICA_StreamReader* CCA_MemoryStreamReader::Clone() {
  auto* copy = static_cast<uint8_t*>(CA_Alloc(static_cast<size_t>(m_size)));
  if (!copy) return nullptr;
  if (m_size) std::memcpy(copy, m_data, static_cast<size_t>(m_size));
  // The clone owns its copy and frees it in its destructor.
  auto* clone = new CCA_MemoryStreamReader(copy, m_size, true);
  clone->m_position = m_position;
  return clone;
}

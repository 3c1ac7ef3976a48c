/*
 * Manages one heap block with a used size and a larger capacity. Both Append forms go through
 * SetSize, which is where the block is allocated, grown or freed. Pointers from GetData go stale
 * after a call that grows, empties or detaches the array.
 */
#include "base/cca_byte_array.h"

#include <cstring>

#include "base/ca_array_growth.h"
#include "base/ca_memory.h"

CCA_ByteArray::~CCA_ByteArray() { CA_Free(m_data); }

bool CCA_ByteArray::SetSize(int n, int step) {
  if (step != -1) m_growBy = step;
  if (n <= 0) {
    CA_Free(m_data);
    m_data = nullptr;
    m_size = m_allocSize = 0;
    return true;
  }
  if (!m_data) {
    m_data = static_cast<uint8_t*>(CA_Alloc(static_cast<size_t>(n)));
    if (!m_data) return false;
    std::memset(m_data, 0, static_cast<size_t>(n));
    m_size = m_allocSize = n;
    return true;
  }
  if (n > m_allocSize) {
    // Room beyond n comes from the growth step. The old block stays in m_data until the realloc
    // has succeeded, so a failure loses no bytes.
    const int newAlloc = CA_GrownCapacity(n, m_size, m_allocSize, m_growBy);
    auto* p = static_cast<uint8_t*>(CA_Realloc(m_data, static_cast<size_t>(newAlloc)));
    if (!p) return false;
    m_data = p;
    m_allocSize = newAlloc;
  }
  // Shrinking only lowers m_size, so the spare room can hold old bytes and must be zeroed again.
  if (n > m_size) std::memset(m_data + m_size, 0, static_cast<size_t>(n - m_size));
  m_size = n;
  return true;
}

bool CCA_ByteArray::Append(const uint8_t* bytes, int length) {
  if (length <= 0 || !bytes) return true;
  // The sum is taken in 64 bits because two int sizes could overflow.
  if (int64_t(m_size) + length > INT32_MAX) return false;
  const int old = m_size;
  // The offset is saved before SetSize, since a moved block would leave bytes dangling.
  if (m_data && bytes >= m_data && bytes < m_data + m_allocSize) {
    // Appending a part of ourselves: the block may move.
    const size_t offset = static_cast<size_t>(bytes - m_data);
    if (!SetSize(old + length)) return false;
    std::memmove(m_data + old, m_data + offset, static_cast<size_t>(length));
    return true;
  }
  if (!SetSize(old + length)) return false;
  std::memcpy(m_data + old, bytes, static_cast<size_t>(length));
  return true;
}

bool CCA_ByteArray::Append(const CCA_ByteArray& other) { return Append(other.m_data, other.m_size); }

uint8_t* CCA_ByteArray::DetachBuffer() {
  uint8_t* p = m_data;
  m_data = nullptr;
  m_size = m_allocSize = 0;
  return p;
}

// Growable byte buffer in the library's allocator. It grows by a step (256
// bytes from the constructor), so appending small pieces reallocates
// rarely.
#pragma once

#include <cstdint>

class CCA_ByteArray {
 public:
  CCA_ByteArray() = default;
  ~CCA_ByteArray();
  CCA_ByteArray(const CCA_ByteArray&) = delete;
  CCA_ByteArray& operator=(const CCA_ByteArray&) = delete;

  // Resizes to n bytes (new bytes zeroed); step -1 keeps the stored step.
  // n <= 0 frees the data. False (and nothing changed) when the memory
  // cannot be had.
  bool SetSize(int n, int step = -1);
  bool Append(const uint8_t* bytes, int length);
  bool Append(const CCA_ByteArray& other);
  // Hands the data block to the caller (release with CA_Free) and leaves
  // the array empty.
  uint8_t* DetachBuffer();

  uint8_t* GetData() { return m_data; }
  const uint8_t* GetData() const { return m_data; }
  int GetSize() const { return m_size; }
  int GetAllocSize() const { return m_allocSize; }
  uint8_t& operator[](int i) { return m_data[i]; }
  uint8_t operator[](int i) const { return m_data[i]; }

 private:
  uint8_t* m_data = nullptr;
  int m_allocSize = 0;
  int m_size = 0;
  int m_growBy = 256;
};

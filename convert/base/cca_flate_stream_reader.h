// Reader over inflated bytes held in memory.
#pragma once

#include "base/cca_byte_array.h"
#include "base/cca_object.h"
#include "base/ica_stream_reader.h"

// Holds inflated bytes and a read position that starts at 0. The array is filled through Bytes()
// first and read afterwards; changing it later does not adjust the position.
class CCA_FlateStreamReader : public CCA_Object, public ICA_StreamReader {
 public:
  CCA_FlateStreamReader() = default;
  // The bytes the reader serves.
  CCA_ByteArray& Bytes() { return m_bytes; }

  int GetSize() override { return m_bytes.GetSize(); }
  int GetPosition() override { return m_position; }
  bool SetPosition(int position) override;
  bool ReadBlock(void* buffer, int count) override;
  const uint8_t* GetBuffer() override { return m_bytes.GetData(); }

 private:
  CCA_ByteArray m_bytes;
  int m_position = 0;
};

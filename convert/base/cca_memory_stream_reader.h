// Reader over bytes in memory, optionally owning them (freed with CA_Free).
#pragma once

#include "base/cca_object.h"
#include "base/ica_stream_reader.h"

// Pairs a fixed block of bytes with a movable read position. With takeOwnership the destructor
// hands the block to CA_Free, so it must then come from the matching allocator and have no other
// owner.
class CCA_MemoryStreamReader : public CCA_Object, public ICA_StreamReader {
 public:
  CCA_MemoryStreamReader(const uint8_t* data, int size, bool takeOwnership);
  ~CCA_MemoryStreamReader() override;

  int GetSize() override { return m_size; }
  int GetPosition() override { return m_position; }
  bool SetPosition(int position) override;
  bool ReadBlock(void* buffer, int count) override;
  const uint8_t* GetBuffer() override { return m_data; }
  ICA_StreamReader* Clone() override;

 private:
  const uint8_t* m_data;
  int m_size;
  int m_position = 0;
  bool m_owns;
};

// Writer into a growable buffer (grows in steps of 256 bytes). A position
// set past the end and then written leaves zero bytes in the gap.
#pragma once

#include "base/cca_byte_array.h"
#include "base/cca_object.h"
#include "base/ica_stream_writer.h"

class CCA_MemoryStreamWriter : public CCA_Object, public ICA_StreamWriter {
 public:
  CCA_MemoryStreamWriter() = default;

  int GetSize() override { return m_bytes.GetSize(); }
  int GetPosition() override { return m_position; }
  // False beyond the current size.
  bool SetPosition(int position) override;
  bool WriteBlock(const void* bytes, int count) override;
  uint8_t* GetBuffer() override { return m_bytes.GetData(); }
  ICA_StreamWriter* Clone() override;
  uint8_t* DetachBuffer() override;

 private:
  CCA_ByteArray m_bytes;
  int m_position = 0;
};

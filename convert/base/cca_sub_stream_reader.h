// A window of a parent reader (not owned; it must outlive the window).
// Reading moves the parent's position, so a parent and its windows are not
// used at the same time.
#pragma once

#include "base/cca_object.h"
#include "base/ica_stream_reader.h"

class CCA_SubStreamReader : public CCA_Object, public ICA_StreamReader {
 public:
  CCA_SubStreamReader(ICA_StreamReader* parent, int offset, int size)
      : m_parent(parent), m_offset(offset), m_size(size) {}

  int GetSize() override { return m_size; }
  int GetPosition() override { return m_position; }
  bool SetPosition(int position) override;
  bool ReadBlock(void* buffer, int count) override;

 private:
  ICA_StreamReader* m_parent;
  int m_offset;
  int m_size;
  int m_position = 0;
};

// Byte input of the converter library: files, memory and windows onto other
// streams. Positions and sizes are 32-bit byte counts (at most 2^31 - 1).
#pragma once

#include <cstdint>

class ICA_StreamReader {
 public:
  virtual ~ICA_StreamReader() = default;
  virtual int GetSize() = 0;
  virtual int GetPosition() = 0;
  // False, with the position unchanged, when the position is not allowed.
  virtual bool SetPosition(int position) = 0;
  // True when exactly count bytes were read at the position, which then
  // advances by count.
  virtual bool ReadBlock(void* buffer, int count) = 0;
  // The whole content when the stream lies in memory, else null.
  virtual const uint8_t* GetBuffer() { return nullptr; }
  // An independent copy, or null when the stream cannot copy itself.
  virtual ICA_StreamReader* Clone() { return nullptr; }
};

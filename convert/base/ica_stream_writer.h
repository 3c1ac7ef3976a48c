// Byte output of the converter library: files and growable memory.
#pragma once

#include <cstdint>

class ICA_StreamWriter {
 public:
  virtual ~ICA_StreamWriter() = default;
  virtual int GetSize() = 0;
  virtual int GetPosition() = 0;
  virtual bool SetPosition(int position) = 0;
  // True when all count bytes were written at the position (it advances).
  virtual bool WriteBlock(const void* bytes, int count) = 0;
  virtual bool Flush() { return true; }
  // The written bytes when they lie in memory, else null.
  virtual uint8_t* GetBuffer() { return nullptr; }
  virtual ICA_StreamWriter* Clone() { return nullptr; }
  // Hands the memory block to the caller (release with CA_Free), or null.
  virtual uint8_t* DetachBuffer() { return nullptr; }

  // Makes what was written final; false when it could not be. A file
  // writer builds its file beside the target and puts it in place here, so
  // a failed save never leaves a half-written file where a good one was.
  virtual bool Commit() { return Flush(); }
  // Throws away what was written: a file writer leaves the target as it
  // was. Nothing is written afterwards.
  virtual void Discard() {}
};

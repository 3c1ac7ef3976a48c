// Reader over a file. The size is taken when the file is opened.
//
// With the header flag, a file whose name is at least 32 characters of
// which the first 32 are hexadecimal digit pairs, and which is at least 32
// bytes long, has its first 32 bytes unscrambled: each byte is XORed with
// the key byte at its index modulo 16, the key being those 16 pairs in
// order. No caller in the library sets the flag.
#pragma once

#include <cstdio>

#include "base/cca_object.h"
#include "base/ica_stream_reader.h"

class CCA_FileStreamReader : public CCA_Object, public ICA_StreamReader {
 public:
  // Opens the host path; IsOpen() tells whether that worked.
  CCA_FileStreamReader(const char* hostPath, const char* fileName, bool header);
  ~CCA_FileStreamReader() override;
  bool IsOpen() const { return m_file != nullptr; }

  int GetSize() override { return m_size; }
  int GetPosition() override;
  bool SetPosition(int position) override;
  bool ReadBlock(void* buffer, int count) override;

 private:
  void LoadHeader(const char* fileName);

  FILE* m_file = nullptr;
  int m_size = 0;
  bool m_hasHeader = false;
  uint8_t m_header[32] = {};
};

// Raw deflate (zlib window bits -15). The output grows as data is produced,
// never ahead of it, so a stream that claims a huge size or expands without
// end costs no more memory than the limit: an expected size is a ceiling
// the data must meet exactly, and without one the output stops at
// GetMaxOutput() bytes (2^31 - 1 by default) and the decode fails. Beyond
// a free allowance the output is also held to a multiple of the input
// (AllowedOutput), so a small bomb fails before it costs much memory.
#pragma once

#include "base/cca_object.h"
#include "base/ica_flate_decoder.h"

class CCA_FlateDecoder : public CCA_Object, public ICA_FlateDecoder {
 public:
  void AppendInput(const uint8_t* bytes, int count) override;
  bool Decode(CCA_ByteArray& output, int expectedSize) override;

  void SetMaxOutput(int bytes) { m_maxOutput = bytes > 0 ? bytes : 0; }
  int GetMaxOutput() const { return m_maxOutput; }
  // The most output `inputSize` bytes of input may give.
  static int64_t AllowedOutput(int64_t inputSize);

 private:
  CCA_ByteArray m_input;
  int m_maxOutput = INT32_MAX;
};

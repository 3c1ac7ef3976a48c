// Raw-deflate decoder: input is gathered, then inflated in one go.
#pragma once

#include "base/cca_byte_array.h"

class ICA_FlateDecoder {
 public:
  virtual ~ICA_FlateDecoder() = default;
  virtual void AppendInput(const uint8_t* bytes, int count) = 0;
  // expectedSize > 0: the output must be exactly that long. 0: the output
  // is as long as the data says (up to the decoder's limit).
  virtual bool Decode(CCA_ByteArray& output, int expectedSize) = 0;
};

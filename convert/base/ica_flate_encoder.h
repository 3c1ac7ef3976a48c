// Raw-deflate encoder: input is gathered, then deflated in one go.
#pragma once

#include "base/cca_byte_array.h"

class ICA_FlateEncoder {
 public:
  virtual ~ICA_FlateEncoder() = default;
  virtual void AppendInput(const uint8_t* bytes, int count) = 0;
  virtual bool Encode(CCA_ByteArray& output) = 0;
};

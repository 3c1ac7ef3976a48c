// Raw deflate at zlib's default level (window bits -15, memory level 8).
#pragma once

#include "base/cca_object.h"
#include "base/ica_flate_encoder.h"

class CCA_FlateEncoder : public CCA_Object, public ICA_FlateEncoder {
 public:
  void AppendInput(const uint8_t* bytes, int count) override;
  bool Encode(CCA_ByteArray& output) override;

 private:
  CCA_ByteArray m_input;
};

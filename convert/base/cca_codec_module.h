// Factory of the image codecs and the flate coders, held by CCA_Context.
// The image codecs register here as they arrive (base/codec).
#pragma once

#include "base/cca_object.h"
#include "base/ica_flate_decoder.h"
#include "base/ica_flate_encoder.h"

class CCA_CodecModule : public CCA_Object {
 public:
  ICA_FlateDecoder* CreateFlateDecoder();
  ICA_FlateEncoder* CreateFlateEncoder();
};

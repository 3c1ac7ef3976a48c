// Factory of the image codecs and the flate coders, held by CCA_Context.
// The image codec half lives with the codecs (base/codec).
#pragma once

#include "base/cca_object.h"
#include "base/ica_flate_decoder.h"
#include "base/ica_flate_encoder.h"

class ICA_ImageDecoder;
class ICA_ImageEncoder;

class CCA_CodecModule : public CCA_Object {
 public:
  ICA_FlateDecoder* CreateFlateDecoder();
  ICA_FlateEncoder* CreateFlateEncoder();
  // A decoder for an image type code (CA_ImageType), or null when the
  // type has none here.
  ICA_ImageDecoder* CreateImageDecoder(int type);
  // An encoder for BMP, JPEG, JBIG2, PNG, TIFF or WebP, or null.
  ICA_ImageEncoder* CreateImageEncoder(int type);
};

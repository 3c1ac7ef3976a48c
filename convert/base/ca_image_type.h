// Chooses a decoder from a stream's first bytes.
#pragma once

#include "base/ica_stream_reader.h"

// Image type codes shared by the sniffer, the codec factories and the OFD
// resources.
enum CA_ImageType {
  CA_IMAGE_UNKNOWN = 0,
  CA_IMAGE_BMP = 1,
  CA_IMAGE_GIF = 2,
  CA_IMAGE_JPEG = 3,
  CA_IMAGE_JPX = 4,
  CA_IMAGE_JBIG2 = 5,
  CA_IMAGE_PNG = 6,
  CA_IMAGE_TIFF = 7,
  CA_IMAGE_WEBP = 8,
  CA_IMAGE_SEAL = 9,  // a DER-encoded electronic seal structure
};

// The type code of the stream's content, 0 when unknown or when fewer than
// 12 bytes can be read. The stream's position is left where it was.
int CA_DetectImageType(ICA_StreamReader* reader);

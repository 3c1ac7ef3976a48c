// The one-shot decode and the two image reductions the encoders use.
#pragma once

#include <cstdint>

class CCA_Dib;
class ICA_StreamReader;

// Decodes the image at the reader's position (type 0: sniffed) into a new
// bitmap, or null. The reader is left where it was.
CCA_Dib* CA_DecodeImage(ICA_StreamReader* reader, int type);

// A new format-2 bitmap in which 0 is black and 1 white: 1-bit sources
// normalised, others thresholded by Otsu's method (method 1: the
// two-dimensional one). Null for a null input.
CCA_Dib* CA_BinarizeImage(const CCA_Dib* bitmap, int method);
// Otsu's threshold of a 256-bin histogram; values at or above it are white.
int CA_OtsuThreshold(const int histogram[256]);
// Two-dimensional Otsu threshold over grey level and 3 x 3 mean.
int CA_OtsuThreshold2D(uint8_t** rows, int width, int height);

// A new format-4 copy of a 24- or 32-bit bitmap with at most 256 palette
// entries (the rest 0). An image of at most 256 colours keeps exactly
// those colours. Null when the bitmap is not reduced: it has transparency,
// is not 24/32-bit, or the quantiser failed.
CCA_Dib* CA_QuantizeToPalette(const CCA_Dib* bitmap);

// BMP by our own code: uncompressed, run-length (RLE8, RLE4) and bit-field
// files into 1-bit, 8-bit or 32-bit bitmaps; 24- and 32-bit bitmaps are
// written as 8-bit palette files when they reduce.
#pragma once

#include <cstdint>

#include "base/cca_object.h"
#include "base/codec/cca_image_decoder_base.h"
#include "base/codec/ica_image_encoder.h"

class CCA_BmpDecoder : public CCA_ImageDecoderBase {
 public:
  int LoadStream(ICA_StreamReader* reader, int restorePosition) override;
  int GetWidth() override { return m_width; }
  // As stored: negative for a top-down file.
  int GetHeight() override { return m_height; }
  void GetResolution(int* xDpi, int* yDpi) override;
  CCA_Dib* GetBitmap() override;

 private:
  // Stream position of the first pixel byte, by the headers.
  int64_t PixelDataStart() const;
  bool ReadMasks();
  bool ReadRle(CCA_Dib& dib);

  int m_start = 0;
  uint32_t m_offBits = 0;
  uint32_t m_headerSize = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int m_bitCount = 0;
  uint32_t m_compression = 0;
  int32_t m_xPelsPerMeter = 0;
  int32_t m_yPelsPerMeter = 0;
  uint32_t m_colorsUsed = 0;
  uint32_t m_masks[3] = {0, 0, 0};
};

class CCA_BmpEncoder : public CCA_Object, public ICA_ImageEncoder {
 public:
  int Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) override;
};

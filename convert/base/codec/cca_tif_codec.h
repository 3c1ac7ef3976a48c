// TIFF through libtiff over the converter's streams: the first image of a
// file into a 1-, 8- or 32-bit bitmap, orientation applied; one bitmap out
// as Group 4, LZW or JPEG by its depth.
#pragma once

#include <cstdint>

#include <tiffio.h>

#include "base/cca_object.h"
#include "base/codec/cca_image_decoder_base.h"
#include "base/codec/ica_image_encoder.h"

class CCA_TifDecoder : public CCA_ImageDecoderBase {
 public:
  CCA_TifDecoder() = default;
  ~CCA_TifDecoder() override;

  int LoadStream(ICA_StreamReader* reader, int restorePosition) override;
  int GetWidth() override { return static_cast<int>(m_width); }
  int GetHeight() override { return static_cast<int>(m_length); }
  void GetResolution(int* xDpi, int* yDpi) override;
  CCA_Dib* GetBitmap() override;

 private:
  // The bitmap format GetBitmap makes for the header's tags.
  int TargetFormat() const;
  CCA_Dib* ReadScanlines(int format);
  CCA_Dib* ReadRgba(int format);
  CCA_Dib* ApplyOrientation(CCA_Dib* dib);

  TIFF* m_tiff = nullptr;
  uint32_t m_width = 0;
  uint32_t m_length = 0;
  uint16_t m_bitsPerSample = 1;
  uint16_t m_samplesPerPixel = 1;
  uint32_t m_rowsPerStrip = static_cast<uint32_t>(-1);
  uint16_t m_photometric = 0;
};

class CCA_TifEncoder : public CCA_Object, public ICA_ImageEncoder {
 public:
  int Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) override;
};

// WebP through libwebp: the first frame of still and animated files, on
// the canvas cleared with the animation's background colour, corrected to
// sRGB through Little CMS when the file carries an ICC profile; bitmaps are
// written lossy at quality 75.
#pragma once

#include "base/cca_object.h"
#include "base/codec/cca_image_decoder_base.h"
#include "base/codec/ica_image_encoder.h"

class CCA_WebPDecoder : public CCA_ImageDecoderBase {
 public:
  // Keeps the reader; the file is only read by GetBitmap.
  int LoadStream(ICA_StreamReader* reader, int restorePosition) override;
  // 0 until GetBitmap has read the canvas.
  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  void GetResolution(int* xDpi, int* yDpi) override;
  CCA_Dib* GetBitmap() override;

 private:
  int m_width = 0;
  int m_height = 0;
};

class CCA_WebPEncoder : public CCA_Object, public ICA_ImageEncoder {
 public:
  int Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) override;
};

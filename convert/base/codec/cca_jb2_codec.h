// JBIG2: standalone files (with the file header) read through jbig2dec;
// any bitmap written as a one-page bilevel file after CA_BinarizeImage.
#pragma once

#include "base/cca_object.h"
#include "base/codec/cca_image_decoder_base.h"
#include "base/codec/ica_image_encoder.h"

class CCA_Jb2Decoder : public CCA_ImageDecoderBase {
 public:
  // Keeps the reader; the file is only read by GetBitmap.
  int LoadStream(ICA_StreamReader* reader, int restorePosition) override;
  // 0 until GetBitmap has decoded the page.
  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  void GetResolution(int* xDpi, int* yDpi) override;
  // The first page, format 2 with entry 0 white and entry 1 black.
  CCA_Dib* GetBitmap() override;

 private:
  int m_width = 0;
  int m_height = 0;
};

class CCA_Jb2Encoder : public CCA_Object, public ICA_ImageEncoder {
 public:
  int Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) override;
};

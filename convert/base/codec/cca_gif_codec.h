// GIF through giflib 5: the first image of the file, laid on its logical
// screen, into a 32-bit bitmap with the transparent index as alpha 0.
// Diagnostics go to the standard error stream.
#pragma once

#include <gif_lib.h>

#include "base/codec/cca_image_decoder_base.h"

class CCA_GifDecoder : public CCA_ImageDecoderBase {
 public:
  ~CCA_GifDecoder() override;

  int LoadStream(ICA_StreamReader* reader, int restorePosition) override;
  int GetWidth() override;
  int GetHeight() override;
  void GetResolution(int* xDpi, int* yDpi) override;
  CCA_Dib* GetBitmap() override;

 private:
  GifFileType* m_gif = nullptr;
};

// PNG through libpng 1.6: palette and grey files stay 1- or 8-bit, colour
// files become 32-bit; 24- and 32-bit bitmaps are written as palette files
// after CA_QuantizeToPalette when they reduce.
//
// libpng reports errors by longjmp: the functions that call it keep no
// object with a destructor in their frames.
#pragma once

#include <png.h>

#include <cstdint>

#include "base/cca_object.h"
#include "base/codec/cca_image_decoder_base.h"
#include "base/codec/ica_image_encoder.h"

class CCA_PngDecoder : public CCA_ImageDecoderBase {
 public:
  CCA_PngDecoder() = default;
  ~CCA_PngDecoder() override;

  int LoadStream(ICA_StreamReader* reader, int restorePosition) override;
  // 0 until GetBitmap has succeeded.
  int GetWidth() override { return m_width; }
  int GetHeight() override { return m_height; }
  void GetResolution(int* xDpi, int* yDpi) override;
  CCA_Dib* GetBitmap() override;

  enum State { kNone = 0, kHeaderRead = 1, kImageRead = 2, kFailed = 3 };
  // Read callback's view of the decoder.
  int GetState() const { return m_state; }
  ICA_StreamReader* GetReader() const { return m_reader; }

 private:
  void Release();
  // Sets the transforms and makes the bitmap for the header's image.
  bool PrepareBitmap();

  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
  png_infop m_endInfo = nullptr;
  int m_state = kNone;
  int m_width = 0;
  int m_height = 0;
  int m_xDpi = 0;
  int m_yDpi = 0;
  int64_t m_present = 0;  // bytes from the file's start to the stream's end
  CCA_Dib* m_bitmap = nullptr;  // the bitmap being filled, freed on an error
  png_bytep* m_rows = nullptr;
};

class CCA_PngEncoder : public CCA_Object, public ICA_ImageEncoder {
 public:
  int Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) override;
};

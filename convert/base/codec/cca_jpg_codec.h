// JPEG through libjpeg-turbo's IJG interface: baseline and progressive
// files into grey, colour or CMYK bitmaps; grey and colour bitmaps out at
// quality 94 with baseline tables.
//
// libjpeg reports fatal errors by longjmp: the functions that call it keep
// no object with a destructor in their frames.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "base/cca_object.h"
#include "base/codec/cca_image_decoder_base.h"
#include "base/codec/ica_image_encoder.h"

// libjpeg's error manager with the jump back into our code.
struct CA_JpgErrorMgr {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// The progress hook that stops a file of too many scans.
struct CA_JpgScanLimit {
  jpeg_progress_mgr pub;
  int maxScans;
};

class CCA_JpgDecoder : public CCA_ImageDecoderBase {
 public:
  CCA_JpgDecoder() = default;
  ~CCA_JpgDecoder() override;

  int LoadStream(ICA_StreamReader* reader, int restorePosition) override;
  int GetWidth() override;
  int GetHeight() override;
  void GetResolution(int* xDpi, int* yDpi) override;
  CCA_Dib* GetBitmap() override;

 private:
  void Destroy();

  jpeg_decompress_struct m_info{};
  CA_JpgErrorMgr m_error{};
  CA_JpgScanLimit m_scanLimit{};
  bool m_created = false;
  bool m_headerRead = false;
  CCA_Dib* m_bitmap = nullptr;  // the bitmap being filled, freed on an error
};

class CCA_JpgEncoder : public CCA_Object, public ICA_ImageEncoder {
 public:
  int Encode(CCA_Dib* bitmap, ICA_StreamWriter* writer) override;
};

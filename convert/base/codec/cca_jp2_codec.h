// JPEG 2000 through OpenJPEG 2: JP2 files and bare codestreams, decoded in
// full, sYCC converted to RGB, an embedded ICC profile applied through
// Little CMS, and the component planes packed into a bitmap. The library's
// messages go to the standard output.
#pragma once

#include <openjpeg.h>

#include "base/codec/cca_image_decoder_base.h"

class CCA_Jp2Decoder : public CCA_ImageDecoderBase {
 public:
  ~CCA_Jp2Decoder() override;

  int LoadStream(ICA_StreamReader* reader, int restorePosition) override;
  // The image area's right and bottom edges.
  int GetWidth() override;
  int GetHeight() override;
  void GetResolution(int* xDpi, int* yDpi) override;
  // Releases the library objects whatever the outcome.
  CCA_Dib* GetBitmap() override;

 private:
  void Release();

  opj_dparameters_t m_parameters{};
  opj_stream_t* m_stream = nullptr;
  opj_codec_t* m_codec = nullptr;
  opj_image_t* m_image = nullptr;
};

// The codestream kind of the stream's first 12 bytes: OPJ_CODEC_JP2,
// OPJ_CODEC_J2K or OPJ_CODEC_UNKNOWN. The position is left where it was.
OPJ_CODEC_FORMAT CA_DetectJp2Format(ICA_StreamReader* reader);

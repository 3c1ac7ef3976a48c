// The image half of the codec factory.
#include "base/cca_codec_module.h"
#include "base/ca_image_type.h"
#include "base/codec/cca_bmp_codec.h"
#include "base/codec/cca_esl_codec.h"
#include "base/codec/cca_gif_codec.h"
#include "base/codec/cca_jb2_codec.h"
#include "base/codec/cca_jp2_codec.h"
#include "base/codec/cca_jpg_codec.h"
#include "base/codec/cca_png_codec.h"
#include "base/codec/cca_tif_codec.h"
#include "base/codec/cca_webp_codec.h"

// Turns an image type code into a newly allocated codec object, one switch serving decoders and
// the other encoders. A decoder comes back without a stream, so LoadStream has to succeed on it
// before GetBitmap is of use. The caller owns the result, as the unique_ptr in
// CCA_EslDeCoder::DecodePicture shows, and must test for null, the answer for a type without a
// case.
ICA_ImageDecoder* CCA_CodecModule::CreateImageDecoder(int type) {
  switch (type) {
    case CA_IMAGE_BMP:
      return new CCA_BmpDecoder();
    case CA_IMAGE_GIF:
      return new CCA_GifDecoder();
    case CA_IMAGE_JPEG:
      return new CCA_JpgDecoder();
    case CA_IMAGE_JPX:
      return new CCA_Jp2Decoder();
    case CA_IMAGE_JBIG2:
      return new CCA_Jb2Decoder();
    case CA_IMAGE_PNG:
      return new CCA_PngDecoder();
    case CA_IMAGE_TIFF:
      return new CCA_TifDecoder();
    case CA_IMAGE_WEBP:
      return new CCA_WebPDecoder();
    case CA_IMAGE_SEAL:
      return new CCA_EslDeCoder();
    default:
      return nullptr;
  }
}

// Fewer types can be written than read: GIF, JPX and seal have a decoder but give null here.
ICA_ImageEncoder* CCA_CodecModule::CreateImageEncoder(int type) {
  switch (type) {
    case CA_IMAGE_BMP:
      return new CCA_BmpEncoder();
    case CA_IMAGE_JPEG:
      return new CCA_JpgEncoder();
    case CA_IMAGE_JBIG2:
      return new CCA_Jb2Encoder();
    case CA_IMAGE_PNG:
      return new CCA_PngEncoder();
    case CA_IMAGE_TIFF:
      return new CCA_TifEncoder();
    case CA_IMAGE_WEBP:
      return new CCA_WebPEncoder();
    default:
      return nullptr;
  }
}

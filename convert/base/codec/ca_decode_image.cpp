/*
 * Sniffs the type when the caller passes 0, asks the context's codec module for a matching
 * decoder, and hands back the bitmap that decoder makes, or null once a step fails.
 */
#include <memory>

#include "base/ca_image_type.h"
#include "base/cca_codec_module.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/codec/ca_image_codec.h"
#include "base/codec/ica_image_decoder.h"

CCA_Dib* CA_DecodeImage(ICA_StreamReader* reader, int type) {
  if (!reader) return nullptr;
  if (type == 0) type = CA_DetectImageType(reader);
  if (type == 0) return nullptr;
  CCA_Context* context = CCA_Context::Get();
  if (!context || !context->GetCodecModule()) return nullptr;
  // Destroying the decoder puts the reader back where it was.
  std::unique_ptr<ICA_ImageDecoder> decoder(context->GetCodecModule()->CreateImageDecoder(type));
  if (!decoder || !decoder->LoadStream(reader, 1)) return nullptr;
  return decoder->GetBitmap();
}

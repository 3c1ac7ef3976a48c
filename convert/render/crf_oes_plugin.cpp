/*
 * Extracts the picture held in an electronic seal and hands it back with its type and size in
 * buffers made with new[]. The seal bytes are parsed when there are any; otherwise the signed
 * value is parsed and the seal inside it used. Each failure returns -1 before any output is
 * written.
 */
#include "render/crf_oes_plugin.h"

#include <cstring>

#include "render/ofd_seal_reader.h"

int CRF_OESPlugin::GetSealPicture(const uint8_t* seal, int sealLength, const uint8_t* signedValue,
                                  int signedValueLength, uint8_t** picture, int* pictureLength, char** type,
                                  int* typeLength, LONG* width, LONG* height) {
  std::unique_ptr<SES_Seal> record;
  if (sealLength != 0) {
    record = ReadSeal(seal, sealLength);
  } else {
    std::unique_ptr<SES_Signature> signature = ReadSignedValue(signedValue, signedValueLength);
    if (!signature || !signature->toBeSigned) return -1;
    // The seal is moved out because the signature is destroyed at the end of this block.
    record = std::move(signature->toBeSigned->seal);
  }
  if (!record || !record->sealInfo || !record->sealInfo->picture || !record->sealInfo->picture->data) return -1;
  const SES_Picture& pic = *record->sealInfo->picture;
  const int length = ASN1_STRING_length(pic.data.get());
  const uint8_t* data = ASN1_STRING_get0_data(pic.data.get());
  auto* bytes = new uint8_t[static_cast<size_t>(length) + 1];
  if (length > 0) std::memcpy(bytes, data, static_cast<size_t>(length));
  bytes[length] = 0;
  *picture = bytes;
  *pictureLength = length;
  *width = pic.width.value;
  *height = pic.height.value;
  // The picture's own type element is not trusted: a zip is an OFD
  // package, anything else is taken for PNG.
  const bool package = length >= 2 && data[0] == 'P' && data[1] == 'K';
  auto* text = new char[4];
  // Copies three letters and the terminating zero, hence a type length of 4.
  std::memcpy(text, package ? "ofd" : "png", 4);
  *type = text;
  *typeLength = 4;
  return 0;
}

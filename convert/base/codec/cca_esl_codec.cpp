/*
 * Reads an electronic seal from a stream and decodes the picture embedded in it with whatever
 * decoder the codec module offers for that picture's type. GetBitmap drives the work: the stream's
 * bytes go through DecodeSeal into m_seal, and the picture bytes held there are wrapped in a
 * memory reader for DecodePicture. The picture accessors point into m_seal, so what they return
 * lasts until the next DecodeSeal or the destructor. The recolouring and hexadecimal helpers use
 * none of this state.
 */
#include "base/codec/cca_esl_codec.h"

#include <memory>

#include "SESeal.h"
#include "base/ca_image_type.h"
#include "base/ca_stream.h"
#include "base/cca_codec_module.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/codec/ica_image_decoder.h"
#include "base/ica_stream_reader.h"

namespace {

// The deepest the BER decoder may recurse, in bytes of stack.
constexpr size_t kStackLimit = 64 * 1024;

}  // namespace

CCA_EslDeCoder::~CCA_EslDeCoder() { ReleaseSeal(); }

// Clearing the pointer makes repeated calls harmless; DecodeSeal calls this before a new parse and
// again when the parse fails.
void CCA_EslDeCoder::ReleaseSeal() {
  if (m_seal) ASN_STRUCT_FREE(asn_DEF_SESeal, m_seal);
  m_seal = nullptr;
}

int CCA_EslDeCoder::LoadStream(ICA_StreamReader* reader, int restorePosition) {
  KeepReader(reader, restorePosition);
  return 1;
}

void CCA_EslDeCoder::GetResolution(int* xDpi, int* yDpi) {
  if (xDpi) *xDpi = m_xDpi;
  if (yDpi) *yDpi = m_yDpi;
}

int CCA_EslDeCoder::DecodeSeal(const uint8_t* data, int length) {
  ReleaseSeal();
  if (!data || length <= 0) return 0;
  asn_codec_ctx_t context = {};
  context.max_stack_size = kStackLimit;
  void* decoded = nullptr;
  const asn_dec_rval_t result =
      ber_decode(&context, &asn_DEF_SESeal, &decoded, data, static_cast<size_t>(length));
  // The BER decoder may leave a partly built structure behind on failure, so it is stored before
  // the result is checked and ReleaseSeal can free it.
  m_seal = static_cast<SESeal*>(decoded);
  if (result.code != RC_OK) {
    ReleaseSeal();
    return 0;
  }
  const IA5String_t& type = m_seal->esealInfo.picture.type;
  m_type.assign(reinterpret_cast<const char*>(type.buf), static_cast<size_t>(type.size));
  return 1;
}

const uint8_t* CCA_EslDeCoder::GetPictureData() { return m_seal ? m_seal->esealInfo.picture.data.buf : nullptr; }

int CCA_EslDeCoder::GetPictureSize() { return m_seal ? m_seal->esealInfo.picture.data.size : 0; }

// After a failed parse m_type may still hold an earlier seal's type, so m_seal decides whether it
// counts.
const char* CCA_EslDeCoder::GetPictureType() { return m_seal ? m_type.c_str() : nullptr; }

CCA_Dib* CCA_EslDeCoder::GetBitmap() {
  // A stream in memory is read in place; others are copied into m_bytes.
  m_bytes.clear();
  int size = 0;
  const uint8_t* bytes = ReadRest(m_bytes, &size);
  if (!bytes || !DecodeSeal(bytes, size)) return nullptr;
  // Taken before the picture is decoded, so the declared size is reported even when DecodePicture
  // then fails.
  m_declaredWidth = m_seal->esealInfo.picture.width;
  m_declaredHeight = m_seal->esealInfo.picture.height;
  std::unique_ptr<ICA_StreamReader> picture(CA_CreateMemoryStreamReader(GetPictureData(), GetPictureSize(), false));
  CCA_Dib* dib = DecodePicture(picture.get(), &m_xDpi, &m_yDpi);
  if (dib) {
    m_pixelWidth = dib->GetWidth();
    m_pixelHeight = dib->GetHeight();
  }
  return dib;
}

CCA_Dib* CCA_EslDeCoder::DecodePicture(ICA_StreamReader* reader, int* xDpi, int* yDpi) {
  if (!reader) return nullptr;
  const int type = CA_DetectImageType(reader);
  // A seal inside a seal is refused, so nesting cannot recurse.
  if (type == 0 || type == CA_IMAGE_SEAL) return nullptr;
  CCA_Context* context = CCA_Context::Get();
  if (!context || !context->GetCodecModule()) return nullptr;
  // Destroyed on return, while the caller's reader still exists: the base destructor then moves
  // that reader back, as asked for by the 1 passed to LoadStream.
  std::unique_ptr<ICA_ImageDecoder> decoder(context->GetCodecModule()->CreateImageDecoder(type));
  if (!decoder || !decoder->LoadStream(reader, 1)) return nullptr;
  CCA_Dib* dib = decoder->GetBitmap();
  if (xDpi || yDpi) {
    int x = 0, y = 0;
    decoder->GetResolution(&x, &y);
    if (xDpi) *xDpi = x;
    if (yDpi) *yDpi = y;
  }
  return dib;
}

CCA_Dib* CCA_EslDeCoder::RecolourNonWhite(CCA_Dib* bitmap, uint32_t argb) {
  if (!bitmap) return nullptr;
  for (int y = 0; y < bitmap->GetHeight(); ++y)
    for (int x = 0; x < bitmap->GetWidth(); ++x)
      bitmap->SetPixel(x, y, bitmap->GetPixel(x, y) == 0x00FFFFFFu ? 0 : argb);
  return bitmap;
}

// The failure value lies above 15, which is what HexNumber tests for.
int CCA_EslDeCoder::HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0xFFFF;
}

int CCA_EslDeCoder::HexNumber(const char* text, int length) {
  if (!text || length <= 0 || length > 8) return 0;
  uint32_t value = 0;
  for (int i = 0; i < length; ++i) {
    const int digit = HexDigit(text[i]);
    if (digit > 15) return 0;
    // Each digit moves the earlier ones up four bits: "1F" gives 1, then 16 + 15 = 31. Eight
    // digits fill the 32 bits, hence the length limit, and "FFFFFFFF" comes back as -1.
    value = value << 4 | static_cast<uint32_t>(digit);
  }
  return static_cast<int>(value);
}

// Ownership depends on the depth: above 8 bpp the result is the argument itself, otherwise a new
// bitmap. Compare the pointers before deleting both.
CCA_Dib* CCA_EslDeCoder::Recolour(CCA_Dib* bitmap, uint32_t argb) {
  if (!bitmap) return nullptr;
  if (bitmap->GetBPP() > 8) return bitmap;
  CCA_Dib* copy = bitmap->CloneConvert(CA_DIB_ARGB);
  if (!copy) return nullptr;
  if (bitmap->GetBPP() == 1) {
    // Pixels are matched by colour and not by index, so if entry 0 has the same colour as entry 1,
    // its pixels are recoloured too.
    const uint32_t ink = bitmap->GetPaletteEntry(1);
    for (int y = 0; y < copy->GetHeight(); ++y)
      for (int x = 0; x < copy->GetWidth(); ++x)
        if (copy->GetPixel(x, y) == ink) copy->SetPixel(x, y, argb);
  } else {
    for (int y = 0; y < copy->GetHeight(); ++y)
      for (int x = 0; x < copy->GetWidth(); ++x) {
        const uint32_t pixel = copy->GetPixel(x, y);
        if (pixel != 0x00FFFFFFu) copy->SetPixel(x, y, (argb & 0xFFFFFF00u) + 17u * pixel);
      }
  }
  return copy;
}

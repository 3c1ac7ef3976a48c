// Electronic seal pictures (GM/T 0031 SESeal, DER): the seal structure is
// read with asn1c's runtime and the seal's own picture is decoded through
// the codec framework. The signature is not examined here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/codec/cca_image_decoder_base.h"

class CCA_Dib;
struct SESeal;

class CCA_EslDeCoder : public CCA_ImageDecoderBase {
 public:
  ~CCA_EslDeCoder() override;

  // Keeps the reader; the seal is only read by GetBitmap.
  int LoadStream(ICA_StreamReader* reader, int restorePosition) override;
  // The picture's declared size (0 before GetBitmap).
  int GetWidth() override { return static_cast<int>(m_declaredWidth); }
  int GetHeight() override { return static_cast<int>(m_declaredHeight); }
  // The resolution the picture's own decoder reported.
  void GetResolution(int* xDpi, int* yDpi) override;
  CCA_Dib* GetBitmap() override;

  // 1 when the bytes hold an SESeal (the accessors below then apply).
  virtual int DecodeSeal(const uint8_t* data, int length);
  virtual int Ready() { return 1; }
  // The picture at the reader, any type but a seal, or null.
  virtual CCA_Dib* DecodePicture(ICA_StreamReader* reader, int* xDpi, int* yDpi);
  virtual const uint8_t* GetPictureData();
  virtual int GetPictureSize();
  virtual const char* GetPictureType();
  // In place: white with alpha 0 becomes 0, every other pixel the colour.
  virtual CCA_Dib* RecolourNonWhite(CCA_Dib* bitmap, uint32_t argb);
  // 0..15 for a hexadecimal digit, else 0xFFFF.
  virtual int HexDigit(char c);
  // The value of up to eight hexadecimal digits; 0 when any is not one.
  virtual int HexNumber(const char* text, int length);
  // Above 8 bpp the same bitmap; else a new format-7 copy in which a 1-bit
  // source's entry-1 pixels take the colour (null for formats 1 and 3).
  virtual CCA_Dib* Recolour(CCA_Dib* bitmap, uint32_t argb);

 private:
  void ReleaseSeal();

  SESeal* m_seal = nullptr;
  long m_declaredWidth = 0;
  long m_declaredHeight = 0;
  int m_pixelWidth = 0;
  int m_pixelHeight = 0;
  int m_xDpi = 0;
  int m_yDpi = 0;
  std::vector<uint8_t> m_bytes;
  std::string m_type;
};

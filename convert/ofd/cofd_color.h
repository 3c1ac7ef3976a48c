// Colour values of OFD pages: components in a colour space or a palette
// index, an alpha, or a pattern or shading fill.
#pragma once

#include <cstdint>

#include "base/cca_object.h"

class COFD_ColorSpace;
class COFD_Pattern;
class COFD_Shading;
class COFD_ResourceContainer;
class ICA_XMLNode;

// Copying is deleted, so duplicates come from Clone or CopyFrom. The destructor runs Destroy.
class COFD_Color : public CCA_Object {
 public:
  COFD_Color() = default;
  ~COFD_Color() override { Destroy(); }
  COFD_Color(const COFD_Color&) = delete;
  COFD_Color& operator=(const COFD_Color&) = delete;

  // A new colour in the shared RGB space.
  static COFD_Color* CreateFromARGB(uint32_t argb);
  // The top byte is alpha: 0xFF makes this black opaque, while 0 in CreateTransparent clears alpha
  // and colour together.
  static COFD_Color* CreateBlack() { return CreateFromARGB(0xFF000000u); }
  static COFD_Color* CreateTransparent() { return CreateFromARGB(0); }

  void Load(COFD_ResourceContainer* owner, ICA_XMLNode* element, COFD_ColorSpace* defaultSpace);
  void CopyFrom(const COFD_Color& other);
  COFD_Color* Clone() const;
  void Destroy();

  void SetRGB(uint32_t rgb);
  void SetARGB(uint32_t argb);
  uint32_t GetRGB() const;
  uint32_t GetARGB() const;
  uint32_t GetCMYK() const;
  bool IsInRange() const;

  COFD_ColorSpace* GetColorSpace() const { return m_colorSpace; }
  // Only the pointer is replaced; component bytes and index stay as they are and are read in the
  // new space from then on.
  void SetColorSpace(COFD_ColorSpace* space) { m_colorSpace = space; }
  bool IsDirect() const { return m_direct != 0; }
  // Component k (0 ... 3) of a direct colour.
  uint8_t GetComponent(int k) const { return m_value[k & 3]; }
  void SetComponents(const uint8_t* values, int count);
  uint32_t GetIndex() const;
  void SetIndex(uint32_t index);
  uint8_t GetAlpha() const { return m_alpha; }
  void SetAlpha(uint8_t alpha) { m_alpha = alpha; }
  bool IsValid() const { return m_valid != 0; }
  COFD_Pattern* GetPattern() const { return m_pattern; }
  COFD_Shading* GetShading() const { return m_shading; }
  void SetPattern(COFD_Pattern* pattern);
  void SetShading(COFD_Shading* shading);

 private:
  // May be null; the content writer then writes neither Value nor Index for the colour.
  COFD_ColorSpace* m_colorSpace = nullptr;
  // Four bytes hold the largest case, CMYK. How many are meaningful comes from the colour space,
  // not from this array.
  uint8_t m_value[4] = {0, 0, 0, 0};
  int m_direct = 1;
  // 255 is opaque, and the content writer leaves Alpha out at that value.
  uint8_t m_alpha = 255;
  COFD_Pattern* m_pattern = nullptr;
  COFD_Shading* m_shading = nullptr;
  int m_valid = 1;
};

/*
 * Holds a colour as component bytes or as a palette index, optionally with a pattern or shading,
 * and converts it between packed forms. The colour space decides how the bytes are read, so it
 * must be set before a value is stored; it is borrowed, while pattern and shading are owned.
 * m_direct tells the two uses of m_value apart: 1 for components, 0 for an index. Packed RGB has
 * red in the low byte, ARGB has blue there, and CMYK runs from C in the top byte to K in the
 * lowest.
 */
#include "ofd/cofd_color.h"

#include <algorithm>
#include <cstring>

#include "base/cca_byte_array.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_container.h"
#include "ofd/cofd_shading.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_xml.h"

namespace {

// Follows CommonData/DefaultCS from the document root and looks the ID up in the owner; null when
// a step is missing.
COFD_ColorSpace* DocumentDefaultSpace(COFD_ResourceContainer* owner) {
  COFD_Document* document = owner ? owner->GetOwnerDocument() : nullptr;
  ICA_XMLNode* root = document ? document->GetRoot() : nullptr;
  ICA_XMLNode* common = root ? root->GetChild("CommonData") : nullptr;
  if (!common) return nullptr;
  const CCA_String id = OFD_ChildText(common, "DefaultCS");
  return id.IsEmpty() ? nullptr : owner->GetColorSpace(OFD_TextToInt(id));
}

COFD_ColorSpace* StockSpace(COFD_ResourceContainer* owner, int family) {
  COFD_Document* document = owner ? owner->GetOwnerDocument() : nullptr;
  return document ? document->GetStockColorSpace(family) : nullptr;
}

}  // namespace

COFD_Color* COFD_Color::CreateFromARGB(uint32_t argb) {
  auto* color = new COFD_Color();
  // The space comes first because SetRGB, called by SetARGB, stores nothing without one.
  color->m_colorSpace = COFD_ColorSpace::GetSharedRGB();
  color->SetARGB(argb);
  return color;
}

void COFD_Color::Destroy() {
  delete m_pattern;
  m_pattern = nullptr;
  delete m_shading;
  m_shading = nullptr;
}

void COFD_Color::SetPattern(COFD_Pattern* pattern) {
  // The same pointer is left alone, as deleting it would free the pattern about to be kept.
  if (pattern == m_pattern) return;
  delete m_pattern;
  m_pattern = pattern;
}

void COFD_Color::SetShading(COFD_Shading* shading) {
  if (shading == m_shading) return;
  delete m_shading;
  m_shading = shading;
}

void COFD_Color::CopyFrom(const COFD_Color& other) {
  if (&other == this) return;
  m_colorSpace = other.m_colorSpace;
  m_alpha = other.m_alpha;
  m_direct = other.m_direct;
  std::memcpy(m_value, other.m_value, sizeof(m_value));
  // Pattern and shading are cloned because each colour deletes its own; the colour space pointer
  // is shared.
  SetPattern(other.m_pattern ? other.m_pattern->Clone() : nullptr);
  SetShading(other.m_shading ? other.m_shading->Clone() : nullptr);
}

COFD_Color* COFD_Color::Clone() const {
  auto* copy = new COFD_Color();
  copy->CopyFrom(*this);
  return copy;
}

void COFD_Color::SetComponents(const uint8_t* values, int count) {
  // Unused components become 0, and values beyond the fourth are ignored.
  std::memset(m_value, 0, sizeof(m_value));
  for (int k = 0; k < count && k < 4; ++k) m_value[k] = values[k];
  m_direct = 1;
}

uint32_t COFD_Color::GetIndex() const {
  uint32_t index;
  // The index occupies the same bytes as the components, so the result has a meaning only while
  // m_direct is 0.
  std::memcpy(&index, m_value, sizeof(index));
  return index;
}

void COFD_Color::SetIndex(uint32_t index) {
  std::memcpy(m_value, &index, sizeof(index));
  m_direct = 0;
}

void COFD_Color::Load(COFD_ResourceContainer* owner, ICA_XMLNode* element, COFD_ColorSpace* defaultSpace) {
  if (!element) return;
  COFD_ColorSpace* space = nullptr;
  const int spaceID = element->GetAttributeInt("ColorSpace", 0);
  // The space is chosen in order: the element's own ColorSpace, the caller's default, the
  // document's DefaultCS, then the shared RGB space.
  if (owner && spaceID) space = owner->GetColorSpace(spaceID);
  if (!space) space = defaultSpace;
  if (!space) space = DocumentDefaultSpace(owner);
  if (!space) space = COFD_ColorSpace::GetSharedRGB();
  m_colorSpace = space;

  if (ICA_XMLNode* pattern = element->GetChild("Pattern")) {
    auto* loaded = new COFD_Pattern();
    loaded->Load(owner, pattern);
    SetPattern(loaded);
    // A pattern ends the load; shadings, Value, Index and Alpha are not read.
    return;
  }
  static const char* const kShadings[] = {"AxialShd", "RadialShd", "GouraudShd", "LaGouraudShd"};
  // The first kind present in table order wins, and the others are ignored.
  for (int kind = 0; kind < 4; ++kind) {
    ICA_XMLNode* child = element->GetChild(kShadings[kind]);
    if (!child) continue;
    COFD_Shading* shading = kind == 0   ? static_cast<COFD_Shading*>(new COFD_AxialShading())
                            : kind == 1 ? new COFD_RadialShading()
                            : kind == 2 ? static_cast<COFD_Shading*>(new COFD_GouraudShd())
                                        : new COFD_LaGouraudShd();
    shading->SetColorSpace(m_colorSpace);
    shading->Load(owner, child);
    SetShading(shading);
    return;
  }

  // A space with a palette is addressed by Index, one without by Value.
  if (m_colorSpace->GetPalette().GetSize() == 0) {
    CCA_String text = element->GetAttribute("Value");
    text.TrimLeft();
    bool withAlpha = false;
    if (text.GetLength() > 0 && text.GetCStr()[0] == '[') {
      text.TrimLeft('[');
      text.TrimRight();
      text.TrimRight(']');
      text.TrimLeft();
      const char* body = text.GetCStr();
      int skip = 1;
      // Short forms: [AR a r g b], [AG a g], [R r g b], [G g]. GRAY ones use
      // the document's stock GRAY space rather than adding a resource on
      // every read.
      if (std::strncmp(body, "AR", 2) == 0) {
        withAlpha = true, skip = 2;
        // The space is switched only when the document supplies a stock one; otherwise the space
        // chosen above stays.
        if (COFD_ColorSpace* rgb = StockSpace(owner, COFD_ColorSpace::kRGB)) m_colorSpace = rgb;
      } else if (std::strncmp(body, "AG", 2) == 0) {
        withAlpha = true, skip = 2;
        if (COFD_ColorSpace* gray = StockSpace(owner, COFD_ColorSpace::kGray)) m_colorSpace = gray;
      } else if (body[0] == 'R') {
        if (COFD_ColorSpace* rgb = StockSpace(owner, COFD_ColorSpace::kRGB)) m_colorSpace = rgb;
      } else if (body[0] == 'G') {
        if (COFD_ColorSpace* gray = StockSpace(owner, COFD_ColorSpace::kGray)) m_colorSpace = gray;
      }
      // body points into text, so the remainder is copied to a new string before text is replaced.
      // The length test keeps the pointer inside the string.
      text = CCA_String(text.GetLength() >= skip ? body + skip : "");
    }
    CCA_ByteArray values;
    ParseColorValue(text, values);
    const int count = values.GetSize();
    const int need = m_colorSpace->GetComponentCount();
    std::memset(m_value, 0, sizeof(m_value));
    m_direct = 0;
    if (withAlpha) {
      // The first value is alpha and the rest are components. An AR form with the values 128 255 0
      // 0 has count 4 and need 3, so alpha is 128 and the components are 255, 0, 0.
      if (count >= need + 1) {
        m_alpha = values.GetData()[0];
        SetComponents(values.GetData() + 1, std::min(count - 1, 4));
      }
      // Surplus values do not stop the colour from being stored, but only an exact count makes it
      // valid.
      m_valid = count == need + 1;
    } else {
      // count > 0 matters when the space reports no components, as there would be no data to read.
      if (count >= need && count > 0) SetComponents(values.GetData(), std::min(count, 4));
      m_valid = count == need;
    }
  } else {
    // The index is not checked against the palette here; GetRGB does that when it looks the entry
    // up.
    SetIndex(static_cast<uint32_t>(element->GetAttributeInt("Index", 0)));
    m_valid = 1;
  }
  // An Alpha attribute overrides the alpha from a short form, and without one the current value
  // stays. Only the low byte is kept, so 300 becomes 44.
  m_alpha = static_cast<uint8_t>(element->GetAttributeInt("Alpha", m_alpha) & 0xFF);
}

void COFD_Color::SetRGB(uint32_t rgb) {
  const int r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  const int type = m_colorSpace ? m_colorSpace->GetType() : 0;
  uint8_t v[4] = {0, 0, 0, 0};
  if (type == COFD_ColorSpace::kGray) {
    // The weights add up to 1 and the fraction is cut off: pure red gives 76.5, stored as 76.
    v[0] = static_cast<uint8_t>(static_cast<int>(0.3f * r + 0.59f * g + 0.11f * b));
    SetComponents(v, 1);
  } else if (type == COFD_ColorSpace::kRGB) {
    v[0] = static_cast<uint8_t>(r), v[1] = static_cast<uint8_t>(g), v[2] = static_cast<uint8_t>(b);
    SetComponents(v, 3);
  } else if (type == COFD_ColorSpace::kCMYK) {
    // C, M and Y are the inverted channels and K is the smallest of them: pure red gives 0, 255,
    // 255 and K 0.
    v[0] = static_cast<uint8_t>(255 - r), v[1] = static_cast<uint8_t>(255 - g), v[2] = static_cast<uint8_t>(255 - b);
    v[3] = std::min(v[0], std::min(v[1], v[2]));
    SetComponents(v, 4);
  }
}

void COFD_Color::SetARGB(uint32_t argb) {
  m_alpha = static_cast<uint8_t>(argb >> 24);
  // Swaps red and blue for SetRGB: 0x80FF0010 gives alpha 0x80 and RGB 0x1000FF.
  SetRGB(((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16));
}

namespace {
uint32_t CmykToRgb(int c, int m, int y, int k) {
  // Each sum is capped at 255 so that no channel goes negative: C 200 with K 100 gives red 0.
  const int r = 255 - std::min(c + k, 255), g = 255 - std::min(m + k, 255), b = 255 - std::min(y + k, 255);
  return static_cast<uint32_t>(r | g << 8 | b << 16);
}
}  // namespace

uint32_t COFD_Color::GetRGB() const {
  if (!m_colorSpace) return 0;
  const int type = m_colorSpace->GetType();
  if (!m_direct) {
    const CCA_ArrayTemplate<uint32_t>& palette = m_colorSpace->GetPalette();
    const uint32_t index = GetIndex();
    // An index outside the palette gives 0, which is black.
    if (palette.GetSize() == 0 || index >= static_cast<uint32_t>(palette.GetSize())) return 0;
    const uint32_t entry = palette[static_cast<int>(index)];
    // CMYK palette entries are packed with C on top and need converting; other entries are
    // returned as they are.
    if (type == COFD_ColorSpace::kCMYK)
      return CmykToRgb(entry >> 24, (entry >> 16) & 0xFF, (entry >> 8) & 0xFF, entry & 0xFF);
    return entry;
  }
  uint32_t out = 0;
  switch (type) {
    case COFD_ColorSpace::kGray:
      return static_cast<uint32_t>(m_value[0] | m_value[0] << 8 | m_value[0] << 16);
    case COFD_ColorSpace::kRGB: {
      const uint32_t rgb = static_cast<uint32_t>(m_value[0] | m_value[1] << 8 | m_value[2] << 16);
      // A profile is tried only when the space names one, and when the transform fails the plain
      // components are used.
      if (!m_colorSpace->GetProfilePath().IsEmpty() &&
          m_colorSpace->TransformColor(COFD_ColorSpace::kInputRGB8, rgb, &out))
        return out;
      return rgb;
    }
    case COFD_ColorSpace::kCMYK:
      // The profile transform takes the packed value from GetCMYK; without a result the simple
      // formula below applies.
      if (!m_colorSpace->GetProfilePath().IsEmpty() &&
          m_colorSpace->TransformColor(COFD_ColorSpace::kInputKYMC8, GetCMYK(), &out))
        return out;
      return CmykToRgb(m_value[0], m_value[1], m_value[2], m_value[3]);
    default:
      return 0;
  }
}

uint32_t COFD_Color::GetARGB() const {
  const uint32_t rgb = GetRGB();
  // The reverse of the swap in SetARGB: RGB 0x1000FF with alpha 0x80 gives 0x80FF0010.
  return static_cast<uint32_t>(m_alpha) << 24 | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

uint32_t COFD_Color::GetCMYK() const {
  // 255 is K at full strength with no C, M or Y, that is, black.
  if (!m_colorSpace) return 255;
  if (!m_direct) {
    const CCA_ArrayTemplate<uint32_t>& palette = m_colorSpace->GetPalette();
    const uint32_t index = GetIndex();
    if (palette.GetSize() && index < static_cast<uint32_t>(palette.GetSize())) return palette[static_cast<int>(index)];
  }
  switch (m_colorSpace->GetType()) {
    case COFD_ColorSpace::kGray:
      // Gray goes into K alone: a value of 200 gives K 55.
      return static_cast<uint32_t>(255 - m_value[0]);
    case COFD_ColorSpace::kRGB: {
      const uint32_t c = 255u - m_value[0], m = 255u - m_value[1], y = 255u - m_value[2];
      return c << 24 | m << 16 | y << 8 | std::min(c, std::min(m, y));
    }
    case COFD_ColorSpace::kCMYK:
      return static_cast<uint32_t>(m_value[0]) << 24 | static_cast<uint32_t>(m_value[1]) << 16 |
             static_cast<uint32_t>(m_value[2]) << 8 | m_value[3];
    default:
      return 255;
  }
}

bool COFD_Color::IsInRange() const {
  // m_valid is false when Load found a wrong number of values.
  if (!m_colorSpace || !m_valid) return false;
  const int bits = m_colorSpace->GetBitsPerComponent();
  // The largest value for the bit depth, for example 15 for 4 bits. Depths outside 1 to 31 set no
  // limit, which also avoids an undefined shift by 32.
  const uint32_t max = bits >= 1 && bits < 32 ? (1u << bits) - 1 : 0xFFFFFFFFu;
  switch (m_colorSpace->GetType()) {
    case COFD_ColorSpace::kGray:
      return m_value[0] <= max;
    case COFD_ColorSpace::kRGB: {
      // The test uses the result of GetRGB, so with a profile it sees the transformed channels.
      const uint32_t rgb = GetRGB();
      return (rgb & 0xFF) <= max && ((rgb >> 8) & 0xFF) <= max && ((rgb >> 16) & 0xFF) <= max;
    }
    case COFD_ColorSpace::kCMYK: {
      const uint32_t cmyk = GetCMYK();
      // Takes the four packed bytes in turn, from K up to C.
      for (int shift = 0; shift < 32; shift += 8)
        if (((cmyk >> shift) & 0xFF) > max) return false;
      return true;
    }
    default:
      return true;
  }
}

/*
 * Loads colour spaces from XML and converts single colours to sRGB through the ICC profile that a
 * space names. Load reads type, bit depth and palette and resolves the profile to a path;
 * TransformColor later opens that path through the owner's package. A space made without an owner
 * or a profile therefore cannot convert, and callers must handle the false result. Nothing is
 * cached: each conversion reads the profile and builds the transform again.
 */
#include <lcms2.h>

#include <memory>

#include "ofd/cofd_package.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_container.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_package_path.h"

// kRGB is only a starting value; Load replaces it from the Type attribute. A null element gives
// null.
COFD_ColorSpace* COFD_ColorSpace::CreateFromXml(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  if (!element) return nullptr;
  auto* space = new COFD_ColorSpace(owner, element, kRGB);
  space->Load();
  return space;
}

COFD_ColorSpace* COFD_ColorSpace::Create(int type) { return new COFD_ColorSpace(nullptr, nullptr, type); }

// All callers get the same object, so none may delete it, and a change to it shows everywhere.
COFD_ColorSpace* COFD_ColorSpace::GetSharedRGB() {
  // Static storage, not the library's allocator: it outlives every context.
  static COFD_ColorSpace shared(nullptr, nullptr, kRGB);
  return &shared;
}

void COFD_ColorSpace::Load() {
  LoadID();
  CCA_String type = m_element->GetAttribute("Type");
  type.MakeLower();
  // The comparison is on lower case, so "CMYK" and "cmyk" match. A missing or unknown type becomes
  // RGB.
  m_type = type == "gray" ? kGray : type == "cmyk" ? kCMYK : kRGB;
  m_bitsPerComponent = m_element->GetAttributeInt("BitsPerComponent", 8);
  // Emptied first so that a second Load does not append to the old entries.
  m_palette.RemoveAll();
  if (ICA_XMLNode* palette = m_element->GetChild("Palette")) {
    const int count = palette->CountChildren("CV");
    for (int i = 0; i < count; ++i) {
      const CCA_ArrayTemplate<float> values = ParseFloatArray(palette->GetChild("CV", i)->GetText(), false);
      // Drops the fraction and keeps the low 8 bits, without clamping: 300 becomes 44.
      auto v = [&values](int k) { return static_cast<uint32_t>(static_cast<int>(values[k])) & 0xFF; };
      // An entry with too few values stays 0 but is still added, so later palette indexes do not
      // shift.
      uint32_t entry = 0;
      // Red is the lowest byte: RGB 255, 128, 0 packs to 0x0080FF. Gray repeats its value in all
      // three bytes. CMYK has C on top and K lowest, the layout TransformColor expects.
      if (m_type == kGray && values.GetSize() >= 1) entry = v(0) | v(0) << 8 | v(0) << 16;
      else if (m_type == kRGB && values.GetSize() >= 3) entry = v(0) | v(1) << 8 | v(2) << 16;
      else if (m_type == kCMYK && values.GetSize() >= 4) entry = v(0) << 24 | v(1) << 16 | v(2) << 8 | v(3);
      m_palette.Add(entry);
    }
  }
  CCA_String dir;
  if (m_owner) m_owner->GetResourceBaseDir(dir, m_element);
  const CCA_String profile = m_element->GetAttribute("Profile");
  m_profile = profile.IsEmpty() ? CCA_String() : ResolvePath(dir, profile);
}

namespace {

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
struct TransformCloser {
  void operator()(void* t) const { cmsDeleteTransform(t); }
};

}  // namespace

// On false, *rgb is untouched.
bool COFD_ColorSpace::TransformColor(int inputFormat, uint32_t value, uint32_t* rgb) {
  if (m_profile.IsEmpty() || !m_owner || !m_owner->GetPackage() || !rgb) return false;
  std::unique_ptr<ICA_StreamReader> stream(m_owner->GetPackage()->OpenFile(m_profile));
  // The limit is 64 MiB, which also keeps the casts of the size to int in range.
  if (!stream || stream->GetSize() <= 0 || stream->GetSize() > (64 << 20)) return false;
  CCA_ByteArray bytes;
  bytes.SetSize(static_cast<int>(stream->GetSize()));
  if (!stream->ReadBlock(bytes.GetData(), stream->GetSize())) return false;
  std::unique_ptr<void, ProfileCloser> input(
      cmsOpenProfileFromMem(bytes.GetData(), static_cast<cmsUInt32Number>(bytes.GetSize())));
  std::unique_ptr<void, ProfileCloser> srgb(cmsCreate_sRGBProfile());
  if (!input || !srgb) return false;
  const cmsUInt32Number format = inputFormat == kInputKYMC8 ? TYPE_KYMC_8 : TYPE_RGB_8;
  std::unique_ptr<void, TransformCloser> transform(
      cmsCreateTransform(input.get(), format, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
  if (!transform) return false;
  uint8_t in[4];
  if (inputFormat == kInputKYMC8) {
    // KYMC bytes: K first, C last, as packed C in bits 24-31 ... K in 0-7.
    in[0] = value & 0xFF;
    in[1] = (value >> 8) & 0xFF;
    in[2] = (value >> 16) & 0xFF;
    in[3] = (value >> 24) & 0xFF;
  } else {
    // Red comes from the lowest byte. The fourth byte is not read, because TYPE_RGB_8 takes three
    // per pixel.
    in[0] = value & 0xFF;
    in[1] = (value >> 8) & 0xFF;
    in[2] = (value >> 16) & 0xFF;
    in[3] = 0;
  }
  uint8_t out[3] = {0, 0, 0};
  cmsDoTransform(transform.get(), in, out, 1);
  *rgb = static_cast<uint32_t>(out[0]) | static_cast<uint32_t>(out[1]) << 8 | static_cast<uint32_t>(out[2]) << 16;
  return true;
}

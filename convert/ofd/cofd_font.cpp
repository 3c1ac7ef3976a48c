/*
 * Turns a font resource element into an engine font and keeps the element in step with edits.
 * CreateFromXml reads the attributes into fields, and the setters change a field together with its
 * attribute or child. LoadFont builds the engine font on first use and caches it, so name, style
 * or file must be set before that call to have an effect on it.
 */
#include <memory>

#include "base/cca_byte_array.h"
#include "base/font/cca_font.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_container.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_xml.h"

namespace {

// The position is the code kept in m_charSet, and kEngineCharSets runs parallel to it. Code 0
// means no known CharSet and has no text.
const char* const kCharSets[] = {nullptr, "symbol", "prc", "big5", "shift-jis", "wansung", "johab"};
// Engine character-set codes by our code.
const int kEngineCharSets[] = {3, 2, 4, 5, 6, 7, 8};

}  // namespace

COFD_Font* COFD_Font::CreateFromXml(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  if (!element) return nullptr;
  auto* font = new COFD_Font(owner, element);
  font->Load();
  return font;
}

COFD_Font::~COFD_Font() { delete m_font; }

void COFD_Font::Load() {
  LoadID();
  m_fontName = m_element->GetAttributeW("FontName");
  m_familyName = m_element->GetAttributeW("FamilyName");
  const CCA_String charSet = m_element->GetAttribute("CharSet");
  m_charSet = 0;
  for (int code = 1; code <= 6; ++code)
    if (charSet == kCharSets[code]) m_charSet = code;
  m_italic = m_element->GetAttributeBool("Italic", false);
  m_bold = m_element->GetAttributeBool("Bold", false);
  m_serif = m_element->GetAttributeBool("Serif", false);
  m_fixedWidth = m_element->GetAttributeBool("FixedWidth", false);
  // Style suffixes in the name ("Arial,Bold") count like the attributes.
  CCA_WString lower = m_fontName;
  lower.MakeLower();
  // The comma must follow at least one character: "Arial,Bold" gives 5 and counts, while a name
  // that begins with ",bold" gives 0 and does not.
  const int italic = lower.Find(u",italic", 0);
  const int bold = lower.Find(u",bold", 0);
  if (italic > 0) m_italic = true;
  if (bold > 0) m_bold = true;
  if (ICA_XMLNode* file = m_element->GetChild("FontFile")) {
    CCA_String dir;
    if (m_owner) m_owner->GetResourceBaseDir(dir, m_element);
    m_fontFile = ResolvePath(dir, file->GetText());
  }
}

void COFD_Font::SetFontName(const char16_t* name) {
  m_fontName = name ? name : u"";
  m_element->SetAttributeW("FontName", m_fontName.GetCStr());
}

void COFD_Font::SetCharSet(int code) {
  // Codes outside 1 to 6 become 0, which drops the attribute and keeps the table index in range.
  m_charSet = code >= 1 && code <= 6 ? code : 0;
  if (m_charSet) m_element->SetAttribute("CharSet", kCharSets[m_charSet]);
  else m_element->RemoveAttribute("CharSet");
}

void COFD_Font::SetFlag(const char* name, bool on, bool* field) {
  *field = on;
  if (on) m_element->SetAttribute(name, "true");
  else m_element->RemoveAttribute(name);
}

void COFD_Font::SetItalic(bool on) { SetFlag("Italic", on, &m_italic); }
void COFD_Font::SetBold(bool on) { SetFlag("Bold", on, &m_bold); }
void COFD_Font::SetFixedWidth(bool on) { SetFlag("FixedWidth", on, &m_fixedWidth); }

void COFD_Font::SetFontFile(const char* path) {
  const CCA_String next(path ? path : "");
  if (next == m_fontFile) return;
  m_fontFile = next;
  CCA_String dir;
  if (m_owner) m_owner->GetResourceBaseDir(dir, m_element);
  // The field holds the resolved path, but the element stores it relative to the resource base
  // directory, the reverse of Load.
  const CCA_String relative = MakeRelativePath(dir, m_fontFile);
  if (relative.IsEmpty()) m_element->RemoveChildren("FontFile");
  else OFD_GetOrAppendChild(m_element, "FontFile")->SetText(relative);
}

CCA_Font* COFD_Font::LoadFont() {
  if (m_font) return m_font;
  m_font = new CCA_Font();
  COFD_Package* package = m_owner ? m_owner->GetPackage() : nullptr;
  std::unique_ptr<ICA_StreamReader> stream(package && !m_fontFile.IsEmpty() ? package->OpenFile(m_fontFile) : nullptr);
  if (stream) {
    CCA_ByteArray bytes;
    const int64_t size = stream->GetSize();
    // The limit of 256 << 20 bytes (268435456) also keeps the cast to int from overflowing.
    if (size > 0 && size < (256 << 20) && bytes.SetSize(static_cast<int>(size)) &&
        stream->ReadBlock(bytes.GetData(), size))
      m_font->LoadFromMemory(bytes.GetData(), bytes.GetSize());
    return m_font;
  }
  // Reached when there is no package, no file path or no stream. Code 2 ("prc"), for example, asks
  // for engine set 4.
  m_font->LoadSystemFont(m_fontName.GetCStr(), kEngineCharSets[m_charSet], m_bold ? 700 : 400, m_italic);
  return m_font;
}

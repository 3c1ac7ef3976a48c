// A font of the converter: one face of the context's font engine, shared
// through the context's font manager with every other font loaded from
// the same data or resolved to the same installed face. Glyph work runs
// under the font's lock; outlines are cached per face.
#pragma once

#include <memory>

#include "base/cca_mutex_object.h"
#include "base/cca_str_ptr_map.h"
#include "base/font/ca_eot_header.h"
#include "base/font/ica_font.h"

class CCA_Font : public CCA_MutexObject, public ICA_Font {
 public:
  CCA_Font() = default;
  ~CCA_Font() override;
  CCA_Font(const CCA_Font&) = delete;
  CCA_Font& operator=(const CCA_Font&) = delete;

  CA_FontFace GetFace() override { return m_face; }
  bool LoadSystemFont(const char16_t* family, int charset, int weight, bool italic) override;
  bool LoadFromStream(ICA_StreamReader* reader) override { return LoadFromStream(reader, 0); }
  bool LoadFromMemory(const uint8_t* data, int size) override;
  // The face of that index in a font collection (0 for single fonts).
  bool LoadFromStream(ICA_StreamReader* reader, int faceIndex);

  CCA_String GetPostScriptName() override;
  CCA_String GetFamilyName() override;
  bool IsBold() override;
  bool IsItalic() override;
  CCA_Rect GetBBox() override;
  int GetAscent() override;
  int GetDescent() override;
  int GetGlyphWidth(uint32_t glyph) override;
  int GetGlyphVertAdvance(uint32_t glyph) override;
  CCA_Rect GetGlyphBBox(uint32_t glyph) override;
  uint32_t CharToGlyph(uint32_t unicode) override;
  uint16_t CharCodeToUnicode(uint32_t code) override { return static_cast<uint16_t>(code); }
  uint16_t UnicodeToCharCode(uint32_t code) override { return static_cast<uint16_t>(code); }
  CCA_Path* GetGlyphPath(uint32_t glyph, int weight, bool italic) override;

  // The data key of the last load from data; empty otherwise.
  const CCA_String& GetDataKey() const { return m_key; }
  // The Embedded OpenType header the data came wrapped in, or null.
  const CA_EotHeader* GetEotHeader() const { return m_eot.get(); }

 private:
  // Loads face faceIndex of the data. owned: a CA_Alloc block holding the
  // data that the load takes over (null: the data is the caller's).
  bool LoadFromData(const uint8_t* data, int size, uint8_t* owned, int faceIndex, bool unwrapEot);
  void ReleaseFace();

  CA_FontFace m_face = nullptr;
  CCA_String m_key;
  std::unique_ptr<CA_EotHeader> m_eot;
  // Outlines of a face no face entry holds (not made by the loads here).
  CCA_StrPtrMap m_ownOutlines;
};

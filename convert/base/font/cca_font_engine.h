// The font engine over FreeType. Every new face is sized to 64 pixels per
// em and gets the first character map FreeType accepts in a fixed order of
// preference (Unicode first, then the CJK double-byte sets, then the
// symbol and Adobe/Apple ones).
#pragma once

#include "base/cca_object.h"
#include "base/font/ica_font_engine.h"

struct FT_LibraryRec_;

class CCA_FontEngine : public CCA_Object, public ICA_FontEngine {
 public:
  CCA_FontEngine();
  ~CCA_FontEngine() override;
  CCA_FontEngine(const CCA_FontEngine&) = delete;
  CCA_FontEngine& operator=(const CCA_FontEngine&) = delete;

  CA_FontFace LoadFaceFromMemory(const uint8_t* data, int size, int faceIndex) override;
  CA_FontFace LoadFaceFromStream(ICA_StreamReader* reader, int faceIndex) override;

  CCA_String GetPostScriptName(CA_FontFace face) override;
  CCA_String GetFamilyName(CA_FontFace face) override;
  bool IsBold(CA_FontFace face) override;
  bool IsItalic(CA_FontFace face) override;
  CCA_Rect GetBBox(CA_FontFace face) override;
  int GetAscent(CA_FontFace face) override;
  int GetDescent(CA_FontFace face) override;
  int GetCharmapEncoding(CA_FontFace face) override;
  uint32_t CharToGlyph(CA_FontFace face, uint32_t unicode) override;
  int GetGlyphWidth(CA_FontFace face, uint32_t glyph) override;
  int GetGlyphVertAdvance(CA_FontFace face, uint32_t glyph) override;
  CCA_Rect GetGlyphBBox(CA_FontFace face, uint32_t glyph) override;
  CCA_Path* GetGlyphPath(CA_FontFace face, uint32_t glyph, int weight, bool italic) override;
  CCA_Dib* RenderGlyph(CA_FontFace face, uint32_t glyph, float a, float b, float c, float d, int mode, int weight,
                       bool italic, CCA_Point* origin) override;
  void ReleaseFace(CA_FontFace face) override;

 private:
  // Sizing and character map of a face FreeType has just opened; reports
  // and gives null when it did not open.
  static CA_FontFace SetUpFace(int error, CA_FontFace face);

  FT_LibraryRec_* m_library = nullptr;
};

// Resource objects of a resource container, made once per element on first
// request and owned by the container: the common header, and multimedia
// (images, audio, video).
#pragma once

#include <cstdint>

#include "base/cca_array_template.h"
#include "base/cca_object.h"
#include "base/cca_string.h"
#include "base/cca_wstring.h"
#include "base/ica_stream_reader.h"
#include "w32/types.h"
#include "base/ica_xml_node.h"

class COFD_ResourceContainer;
class COFD_OESPlugin;
class COFD_Document;
class CCA_Dib;
class COFD_PageBlock;
class COFD_Page;
class CCA_Matrix;
class COFD_Color;
class CCA_Font;

enum {
  OFD_RES_COLORSPACE = 1,
  OFD_RES_DRAWPARAM = 2,
  OFD_RES_FONT = 3,
  OFD_RES_MULTIMEDIA = 4,
  OFD_RES_COMPOSITE = 5,
};

class COFD_Resource : public CCA_Object {
 public:
  ICA_XMLNode* GetElement() const { return m_element; }
  int GetID() const { return m_id; }
  int GetKind() const { return m_kind; }
  COFD_ResourceContainer* GetOwner() const { return m_owner; }

 protected:
  COFD_Resource(int kind, COFD_ResourceContainer* owner, ICA_XMLNode* element)
      : m_element(element), m_kind(kind), m_owner(owner) {}
  // Reads ID and reports it to the owning document.
  void LoadID();
  // The folder the element's relative paths start from.
  CCA_String GetBaseDir();

  ICA_XMLNode* m_element;
  int m_id = 0;
  int m_kind;
  COFD_ResourceContainer* m_owner;
};

class COFD_MultiMedia : public COFD_Resource {
 public:
  enum { kImage = 1, kAudio = 2, kVideo = 3 };
  // Detached object over a new MultiMedia element of no file; it owns the
  // element.
  static COFD_MultiMedia* Create(COFD_Document* document);
  static COFD_MultiMedia* CreateFromXml(COFD_ResourceContainer* owner, ICA_XMLNode* element);
  ~COFD_MultiMedia() override;

  void Load();
  int GetType() const { return m_type; }
  const CCA_String& GetFormat() const { return m_format; }
  const CCA_String& GetMediaFile() const { return m_mediaFile; }
  const CCA_String& GetSignedValueFile() const { return m_signedValueFile; }

  void SetType(int type);
  void SetFormat(const char* format);
  // A package path; written relative to the base folder.
  void SetMediaFile(const char* path);
  void SetSignedValueFile(const char* path) { m_signedValueFile = path ? path : ""; }
  // Over the media file; null when it is absent. The caller releases it.
  ICA_StreamReader* OpenMediaFile();
  // The decoded image, owned by the document's image cache; null when the
  // file is missing or undecodable.
  CCA_Dib* GetBitmap(COFD_Document* document);
  // The picture of an "esl" seal through the plug-in: 1 when it gave one
  // (the data stays the plug-in's to hand over), 0 otherwise and always
  // without a plug-in.
  int GetSealPicture(COFD_OESPlugin* plugin, int index, uint8_t** data, int* size, char** type, int* typeLength,
                     LONG* width, LONG* height);
  // A new white bitmap of the first page of the OFD package in the bytes;
  // null for a negative size or bytes without a package and a page.
  static CCA_Dib* RenderOfdPicture(const uint8_t* data, int size, int width, int height);
  // The page renderer that draws those pictures (page with its content,
  // bitmap, display matrix); without one the picture stays white. The
  // renderer installs itself when it is part of the program.
  using PictureRenderer = void (*)(COFD_Page* page, CCA_Dib* bitmap, const CCA_Matrix& matrix);
  static void SetPictureRenderer(PictureRenderer renderer);

 private:
  COFD_MultiMedia(COFD_ResourceContainer* owner, ICA_XMLNode* element)
      : COFD_Resource(OFD_RES_MULTIMEDIA, owner, element) {}

  int m_type = kImage;
  CCA_String m_format;
  CCA_String m_mediaFile;
  CCA_String m_signedValueFile;
  COFD_Document* m_detachedDocument = nullptr;
  bool m_ownsElement = false;
};

class COFD_CompositeGraphicUnit : public COFD_Resource {
 public:
  static COFD_CompositeGraphicUnit* CreateFromXml(COFD_ResourceContainer* owner, ICA_XMLNode* element);
  ~COFD_CompositeGraphicUnit() override;
  void Load();

  float GetWidth() const { return m_width; }
  float GetHeight() const { return m_height; }
  void SetWidth(float width);
  void SetHeight(float height);
  COFD_MultiMedia* GetThumbnail() const { return m_thumbnail; }
  COFD_MultiMedia* GetSubstitution() const { return m_substitution; }
  COFD_PageBlock* GetContent() const { return m_content; }
  // The unit takes the block; its Content element is written again.
  void SetContent(COFD_PageBlock* block);

 private:
  COFD_CompositeGraphicUnit(COFD_ResourceContainer* owner, ICA_XMLNode* element)
      : COFD_Resource(OFD_RES_COMPOSITE, owner, element) {}

  float m_width = 0;
  float m_height = 0;
  COFD_MultiMedia* m_thumbnail = nullptr;
  COFD_MultiMedia* m_substitution = nullptr;
  COFD_PageBlock* m_content = nullptr;
};

class COFD_ColorSpace : public COFD_Resource {
 public:
  enum { kGray = 1, kRGB = 2, kCMYK = 3 };
  // Input formats of TransformColor.
  enum { kInputRGB8 = 0, kInputKYMC8 = 1 };
  static COFD_ColorSpace* CreateFromXml(COFD_ResourceContainer* owner, ICA_XMLNode* element);
  // A detached space of that type: no element, no ID, no owner.
  static COFD_ColorSpace* Create(int type);
  // The process-wide RGB space of colours without a space of their own.
  static COFD_ColorSpace* GetSharedRGB();

  void Load();
  int GetType() const { return m_type; }
  int GetComponentCount() const { return m_type == kGray ? 1 : m_type == kRGB ? 3 : m_type == kCMYK ? 4 : 0; }
  int GetBitsPerComponent() const { return m_bitsPerComponent; }
  const CCA_ArrayTemplate<uint32_t>& GetPalette() const { return m_palette; }
  const CCA_String& GetProfilePath() const { return m_profile; }
  // The value converted through the ICC profile to packed RGB (red in bits
  // 0-7); false when there is no usable profile.
  bool TransformColor(int inputFormat, uint32_t value, uint32_t* rgb);

 private:
  friend class COFD_ColorSpaceAccess;
  COFD_ColorSpace(COFD_ResourceContainer* owner, ICA_XMLNode* element, int type)
      : COFD_Resource(OFD_RES_COLORSPACE, owner, element), m_type(type) {}

  int m_type;
  int m_bitsPerComponent = 8;
  CCA_ArrayTemplate<uint32_t> m_palette;
  CCA_String m_profile;
};

class COFD_DrawParam : public COFD_Resource {
 public:
  static COFD_DrawParam* Create(COFD_ResourceContainer* owner, ICA_XMLNode* element);
  ~COFD_DrawParam() override;
  // Reads the element over the current values, after the Relative chain
  // (which stops at the first repeat).
  void Load(ICA_XMLNode* element);
  void SetDashPattern(const CCA_ArrayTemplate<float>& pattern);

  float m_lineWidth = 0.353f;
  int m_join = 0;
  int m_cap = 0;
  float m_dashOffset = 0;
  CCA_ArrayTemplate<float> m_dashPattern;
  float m_miterLimit = 3.528f;
  COFD_Color* m_fillColor = nullptr;
  COFD_Color* m_strokeColor = nullptr;

 private:
  COFD_DrawParam(COFD_ResourceContainer* owner, ICA_XMLNode* element)
      : COFD_Resource(OFD_RES_DRAWPARAM, owner, element) {}
  void LoadOne(ICA_XMLNode* element);
};

class COFD_Font : public COFD_Resource {
 public:
  // Character sets: 0 none, 1 symbol, 2 prc, 3 big5, 4 shift-jis,
  // 5 wansung, 6 johab.
  static COFD_Font* CreateFromXml(COFD_ResourceContainer* owner, ICA_XMLNode* element);
  ~COFD_Font() override;
  void Load();

  const CCA_WString& GetFontName() const { return m_fontName; }
  const CCA_WString& GetFamilyName() const { return m_familyName; }
  int GetCharSet() const { return m_charSet; }
  bool IsItalic() const { return m_italic; }
  bool IsBold() const { return m_bold; }
  bool IsSerif() const { return m_serif; }
  bool IsFixedWidth() const { return m_fixedWidth; }
  const CCA_String& GetFontFile() const { return m_fontFile; }

  void SetFontName(const char16_t* name);
  void SetCharSet(int code);
  void SetItalic(bool on);
  void SetBold(bool on);
  void SetFixedWidth(bool on);
  void SetFontFile(const char* path);

  // The font object, made and loaded on first use (embedded file, else the
  // system font by name).
  CCA_Font* LoadFont();
  CCA_Font* GetFont() const { return m_font; }

 private:
  COFD_Font(COFD_ResourceContainer* owner, ICA_XMLNode* element) : COFD_Resource(OFD_RES_FONT, owner, element) {}
  void SetFlag(const char* name, bool on, bool* field);

  CCA_WString m_fontName;
  CCA_WString m_familyName;
  int m_charSet = 0;
  bool m_italic = false;
  bool m_bold = false;
  bool m_serif = false;
  bool m_fixedWidth = false;
  CCA_String m_fontFile;
  CCA_Font* m_font = nullptr;
};

// Resource objects of a resource container, made once per element on first
// request and owned by the container: the common header, and multimedia
// (images, audio, video).
#pragma once

#include "base/cca_object.h"
#include "base/cca_string.h"
#include "base/ica_stream_reader.h"
#include "base/ica_xml_node.h"

class COFD_ResourceContainer;
class COFD_Document;
class CCA_Dib;
class COFD_PageBlock;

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

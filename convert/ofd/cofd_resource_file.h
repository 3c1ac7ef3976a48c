// One resource file (PublicRes.xml, DocumentRes.xml, PageRes.xml) of a
// resource container: its parsed tree and the base folder its media and
// font paths are resolved against.
#pragma once

#include <memory>

#include "base/cca_object.h"
#include "base/cca_string.h"
#include "base/ica_stream_reader.h"
#include "base/ica_xml_doc.h"

class COFD_ResourceContainer;
class COFD_Document;

class COFD_ResourceFile : public CCA_Object {
 public:
  // A loaded file for a path relative to the owner's folder; null when the
  // package holds no readable XML there.
  static COFD_ResourceFile* Create(COFD_ResourceContainer* owner, const char* relativePath);
  ~COFD_ResourceFile() override;

  bool Init(COFD_ResourceContainer* owner, const char* relativePath);
  // Writes the file back into the package when its XML changed.
  void Save();
  bool IsModified();

  // Stores the stream as a new media file under the base folder, named
  // "name.ext" or, when that is taken, "name<N>.ext" for the first free
  // N = 0, 1, ...; registers it with the document and returns its package
  // path (empty on failure).
  CCA_String AddFile(const char* name, const char* extension, ICA_StreamReader* stream);
  // Puts the element (detached; the file takes it) under the root's last
  // group element of that name, made when missing, and indexes it.
  bool AddElement(const char* group, int id, ICA_XMLNode* element);
  bool AddColorSpaceElement(int id, ICA_XMLNode* element) { return AddElement("ColorSpaces", id, element); }
  bool AddFontElement(int id, ICA_XMLNode* element) { return AddElement("Fonts", id, element); }
  bool AddMultiMediaElement(int id, ICA_XMLNode* element) { return AddElement("MultiMedias", id, element); }
  bool AddCompositeGraphicUnitElement(int id, ICA_XMLNode* element) {
    return AddElement("CompositeGraphicUnits", id, element);
  }

  ICA_XMLNode* GetRoot() { return m_doc ? m_doc->GetRoot() : nullptr; }
  ICA_XMLDoc* GetXmlDoc() { return m_doc.get(); }
  const CCA_String& GetBaseDir() const { return m_baseDir; }
  const CCA_String& GetPath() const { return m_path; }
  COFD_ResourceContainer* GetOwner() { return m_owner; }
  COFD_Document* GetDocument() { return m_document; }

 private:
  COFD_ResourceFile() = default;

  COFD_ResourceContainer* m_owner = nullptr;
  COFD_Document* m_document = nullptr;
  std::unique_ptr<ICA_XMLDoc> m_doc;
  CCA_String m_baseDir;
  CCA_String m_path;
};

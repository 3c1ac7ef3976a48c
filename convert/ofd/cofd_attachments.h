// The attached files of a document: the Attachments.xml list named by
// Document.xml, one Attachment element per file, the files themselves under
// the document's Attachments folder.
#pragma once

#include <memory>

#include "base/cca_array_template.h"
#include "base/cca_string.h"
#include "base/ica_stream_reader.h"
#include "base/ica_xml_doc.h"
#include "ofd/cofd_dom_element.h"

class COFD_Document;

class COFD_Attachment : public COFD_DOMElement {
 public:
  explicit COFD_Attachment(ICA_XMLNode* element) : COFD_DOMElement(element) {}
  // Stores the stream as "<folder>/Attachments/<name>.<ext>" (a counter of
  // six digits before the extension when that is taken) and sets FileLoc.
  void SetFile(COFD_Document* document, const char* name, const char* extension, ICA_StreamReader* stream);
  // FileLoc becomes path relative to the document folder.
  void SetFileLoc(COFD_Document* document, const char* path);
  CCA_String GetFileLoc();
};

class COFD_Attachments {
 public:
  COFD_Attachments(COFD_Document* document, ICA_XMLNode* reference);
  ~COFD_Attachments();
  COFD_Attachments(const COFD_Attachments&) = delete;
  COFD_Attachments& operator=(const COFD_Attachments&) = delete;

  // 1 when the list is read (or was already); 0 without document,
  // reference or a readable list file.
  int Load();
  // A new Attachment with a new unit ID; null until the list is loaded.
  COFD_Attachment* AddAttachment();
  // Writes the list when it changed, removes its file when it is empty.
  void Save();
  bool IsModified() const { return m_listDoc && m_listDoc->IsModified(); }

  int GetCount() const { return m_attachments.GetSize(); }
  COFD_Attachment* GetAt(int index) const {
    return index >= 0 && index < m_attachments.GetSize() ? m_attachments[index] : nullptr;
  }
  // Removes and frees the entry (its file stays in the package).
  void RemoveAt(int index);
  ICA_XMLNode* GetReference() const { return m_reference; }
  const CCA_String& GetFilePath() const { return m_filePath; }

 private:
  ICA_XMLNode* m_root = nullptr;
  COFD_Document* m_document;
  ICA_XMLNode* m_reference;
  std::unique_ptr<ICA_XMLDoc> m_listDoc;
  CCA_String m_filePath;
  CCA_ArrayTemplate<COFD_Attachment*> m_attachments;
  bool m_loaded = false;
};

// The signatures of a document: the Signatures.xml index named by the
// DocBody of OFD.xml, and one folder per signature holding Signature.xml,
// Seal.esl and SignedValue.dat. Signatures are stored and read here, never
// verified.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "base/cca_array_template.h"
#include "base/cca_byte_array.h"
#include "base/cca_string.h"
#include "base/cca_wstring.h"
#include "base/ica_xml_doc.h"

class COFD_Document;
class COFD_Annot;

class COFD_Signature {
 public:
  // A new signature to be added, its folder reserved in the document's
  // signatures (made when the document has none). Null: members only.
  explicit COFD_Signature(COFD_Document* document);
  ~COFD_Signature();
  COFD_Signature(const COFD_Signature&) = delete;
  COFD_Signature& operator=(const COFD_Signature&) = delete;

  // An empty signature (no document, ID 0) for loading.
  void InitEmpty();
  // Read from the index entry; false when its Signature.xml is unreadable.
  bool Load(COFD_Document* document, ICA_XMLNode* entry, const CCA_String& indexFolder);

  // Only before the signature is added.
  void SetSealData(const uint8_t* bytes, int length);
  void SetSignedValue(const uint8_t* bytes, int length);
  void SetSignatureXml(const uint8_t* bytes, int length);
  // Appends the seal bytes (given, else the Seal.esl file); 0 without
  // document or seal.
  int GetSealData(CCA_ByteArray& out);
  CCA_String GetSignatureXmlPath() const;
  void SetType(const char16_t* type) { m_Type = type ? type : u""; }
  // Only before the signature is added: its Signature.xml path inside the
  // package (a leading "/" is dropped); the seal and signed-value files go
  // beside it, and nowhere when the path has no folder.
  void SetSignatureXmlPath(const CCA_String& path);
  void SetProviderName(const CCA_WString& text) { m_ProviderName = text; }
  void SetCompany(const CCA_WString& text) { m_Company = text; }
  void SetVersion(const CCA_WString& text) { m_Version = text; }
  void SetSignatureDateTime(const CCA_WString& text) { m_SignatureDateTime = text; }
  void SetSignatureMethod(const CCA_WString& text) { m_SignatureMethod = text; }
  void SetCheckMethod(const CCA_WString& text) { m_CheckMethod = text; }
  // The signature takes the seal annotation (null is ignored).
  void AddStampAnnot(COFD_Annot* annot) {
    if (annot) m_stampAnnots.Add(annot);
  }

  unsigned GetID() const { return m_id; }
  COFD_Document* GetDocument() const { return m_document; }
  const CCA_WString& GetType() const { return m_Type; }
  const CCA_WString& GetProviderName() const { return m_ProviderName; }
  const CCA_WString& GetCompany() const { return m_Company; }
  const CCA_WString& GetVersion() const { return m_Version; }
  const CCA_WString& GetSignatureDateTime() const { return m_SignatureDateTime; }
  const CCA_WString& GetSignatureMethod() const { return m_SignatureMethod; }
  const CCA_WString& GetCheckMethod() const { return m_CheckMethod; }
  const CCA_String& GetSealPath() const { return m_sealPath; }
  const CCA_String& GetSignedValuePath() const { return m_signedValuePath; }
  const CCA_String& GetFolder() const { return m_folder; }
  bool CoversOfdXml() const { return m_coversOfdXml; }
  // The CheckValue of a FileRef; empty when not listed.
  CCA_String GetCheckValue(const char* fileRef) const;
  int GetReferenceCount() const { return static_cast<int>(m_references.size()); }
  int GetStampAnnotCount() const { return m_stampAnnots.GetSize(); }
  COFD_Annot* GetStampAnnot(int index) const {
    return index >= 0 && index < m_stampAnnots.GetSize() ? m_stampAnnots[index] : nullptr;
  }

 private:
  friend class COFD_Signatures;
  void SetPaths(const CCA_String& folder);

  COFD_Document* m_document = nullptr;
  unsigned m_id = 0;
  CCA_WString m_Type;
  CCA_String m_signatureXmlPath;
  CCA_WString m_ProviderName, m_Company, m_Version;
  CCA_WString m_SignatureDateTime, m_SignatureMethod;
  CCA_String m_sealPath;
  CCA_WString m_CheckMethod;
  std::map<std::string, std::string> m_references;
  CCA_ArrayTemplate<COFD_Annot*> m_stampAnnots;
  CCA_String m_signedValuePath;
  CCA_String m_folder;
  CCA_ByteArray m_sealBytes, m_signatureXmlBytes, m_signedValueBytes;
  bool m_coversOfdXml = false;
};

class COFD_Signatures {
 public:
  explicit COFD_Signatures(COFD_Document* document) : m_document(document) {}
  ~COFD_Signatures();
  COFD_Signatures(const COFD_Signatures&) = delete;
  COFD_Signatures& operator=(const COFD_Signatures&) = delete;

  // Null when the document's Signatures entry cannot be read.
  static COFD_Signatures* Open(COFD_Document* document);
  // Null when the document has no DocBody.
  static COFD_Signatures* CreateNew(COFD_Document* document);
  int Load(COFD_Document* document);
  int CreateFile(COFD_Document* document);

  unsigned NewSignId();
  // The first Signs/Sign_N folder that holds no file and was not handed
  // out before.
  CCA_String NewSignFolderPath();
  // 1 added (the list takes it), 0 for null.
  int AddSignature(COFD_Signature* signature);
  // Removes and frees the signature at index (its files stay).
  void RemoveSignature(int index);
  int GetCount() const { return m_signatures.GetSize(); }
  COFD_Signature* GetAt(int index) const {
    return index >= 0 && index < m_signatures.GetSize() ? m_signatures[index] : nullptr;
  }
  unsigned PeekNextID() const { return m_nextID; }
  const CCA_String& GetIndexPath() const { return m_indexPath; }
  ICA_XMLNode* GetIndexRoot() const { return m_root; }

  bool IsModified() const { return m_indexDoc && m_indexDoc->IsModified(); }
  // Writes the index; with no signature left removes it and the DocBody's
  // Signatures element.
  void Save();

 private:
  COFD_Document* m_document;
  std::unique_ptr<ICA_XMLDoc> m_indexDoc;
  CCA_String m_indexPath;
  ICA_XMLNode* m_root = nullptr;
  unsigned m_nextID = 1;
  CCA_ArrayTemplate<COFD_Signature*> m_signatures;
  CCA_ArrayTemplate<CCA_String> m_reservedFolders;
};

/*
 * Reads, creates and writes a document's signature index and the signatures it lists.
 * COFD_Signatures finds the index through the DocBody's Signatures element, loads one
 * COFD_Signature per entry and hands out IDs and folders for new ones. A new signature is built
 * with a document, filled through its setters and passed to AddSignature, which stores its files,
 * gives it an ID and lists it. From then on its non-zero ID locks the setters. Index changes stay
 * in memory until Save, which also runs on destruction.
 */
#include "ofd/cofd_signatures.h"

#include "base/ca_stream.h"
#include "base/ca_uuid.h"
#include "ofd/cofd_annot.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_xml.h"

namespace {

// Writes bytes to the package as one file, even when there are none.
void StoreBytes(COFD_Package* package, const CCA_String& path, const CCA_ByteArray& bytes) {
  // Gives the reader a non-null address when the array is empty.
  static const uint8_t kNothing = 0;
  std::unique_ptr<ICA_StreamReader> reader(
      CA_CreateMemoryStreamReader(bytes.GetSize() ? bytes.GetData() : &kNothing, bytes.GetSize(), false));
  package->WriteFile(path, reader.get());
}

// Clears the target first, so null bytes or a length of 0 or less empty it.
void ReplaceBytes(CCA_ByteArray& target, const uint8_t* bytes, int length) {
  target.SetSize(0);
  if (bytes && length > 0) target.Append(bytes, length);
}

}  // namespace

// ---- One signature ------------------------------------------------------------

COFD_Signature::COFD_Signature(COFD_Document* document) {
  // Runs before the early returns, so an object built with a null document still has defined
  // values. COFD_Signatures::Load builds such objects and fills them through Load.
  InitEmpty();
  if (!document) return;
  COFD_Signatures* signatures = document->GetOrCreateSignatures();
  if (!signatures) return;
  // Set only once the index is at hand; the byte setters ignore calls while m_document is null.
  m_document = document;
  SetPaths(signatures->NewSignFolderPath());
}

COFD_Signature::~COFD_Signature() {
  for (int i = 0; i < m_stampAnnots.GetSize(); ++i) delete m_stampAnnots[i];
}

void COFD_Signature::InitEmpty() {
  m_document = nullptr;
  m_id = 0;
  m_Type = u"Seal";
  m_CheckMethod = u"MD5";
}

// Folder Doc_0/Signs/Sign_0 gives Doc_0/Signs/Sign_0/Signature.xml, with Seal.esl and
// SignedValue.dat beside it.
void COFD_Signature::SetPaths(const CCA_String& folder) {
  m_folder = folder;
  m_signatureXmlPath.Format("%s/Signature.xml", folder.GetCStr());
  m_sealPath.Format("%s/Seal.esl", folder.GetCStr());
  m_signedValuePath.Format("%s/SignedValue.dat", folder.GetCStr());
}

// Moves a signature that has no ID yet. The seal and signed value follow the XML file into its
// folder, and all paths are kept without a leading slash.
void COFD_Signature::SetSignatureXmlPath(const CCA_String& path) {
  if (m_id != 0) return;
  m_signatureXmlPath = path.GetLength() > 0 && path.GetCStr()[0] == '/' ? path.Mid(1) : path;
  const int slash = m_signatureXmlPath.ReverseFind('/');
  // A bare file name such as Signature.xml has no folder, so the paths derived from one are
  // cleared.
  if (slash <= 0) {
    m_folder = CCA_String();
    m_sealPath = CCA_String();
    m_signedValuePath = CCA_String();
    return;
  }
  m_folder = m_signatureXmlPath.Left(slash);
  m_sealPath = m_folder + "/Seal.esl";
  m_signedValuePath = m_folder + "/SignedValue.dat";
}

// Fills the object from its index entry and its own XML file. It returns false when that file or
// its SignedInfo is missing, by which time the entry's values are already set. Both document and
// entry must be non-null.
bool COFD_Signature::Load(COFD_Document* document, ICA_XMLNode* entry, const CCA_String& indexFolder) {
  m_document = document;
  m_id = static_cast<unsigned>(entry->GetAttributeInt("ID", 0));
  m_signatureXmlPath = ResolvePath(indexFolder, entry->GetAttribute("BaseLoc"));
  m_Type = entry->GetAttributeW("Type");
  m_folder = GetParentPath(m_signatureXmlPath);
  // A path without a slash has no folder, whatever GetParentPath returned for it.
  if (m_signatureXmlPath.ReverseFind('/') < 0) m_folder = CCA_String();

  std::unique_ptr<ICA_XMLDoc> file(document->GetPackage()->LoadXml(m_signatureXmlPath));
  ICA_XMLNode* root = file ? file->GetRoot() : nullptr;
  ICA_XMLNode* info = root ? root->GetChild("SignedInfo") : nullptr;
  if (!info) return false;

  // Paths inside the signature file are resolved against that file's folder, not the index folder.
  m_signedValuePath = ResolvePath(m_folder, OFD_ChildText(root, "SignedValue"));
  if (ICA_XMLNode* provider = info->GetChild("Provider")) {
    m_ProviderName = provider->GetAttributeW("ProviderName");
    m_Company = provider->GetAttributeW("Company");
    m_Version = provider->GetAttributeW("Version");
  }
  if (ICA_XMLNode* when = info->GetChild("SignatureDateTime")) m_SignatureDateTime = when->GetTextW();
  if (ICA_XMLNode* method = info->GetChild("SignatureMethod")) m_SignatureMethod = method->GetTextW();
  if (ICA_XMLNode* references = info->GetChild("References")) {
    m_CheckMethod = references->GetAttributeW("CheckMethod");
    // A References element without the attribute clears the default set by InitEmpty, so it is put
    // back here.
    if (m_CheckMethod.IsEmpty()) m_CheckMethod = u"MD5";
    for (int i = 0; i < references->GetChildCount(); ++i) {
      ICA_XMLNode* reference = references->GetChild(i);
      // The children are walked directly, so text nodes and other elements have to be passed over.
      if (reference->IsText() || reference->GetName() != "Reference") continue;
      ICA_XMLNode* value = reference->GetChild("CheckValue");
      if (!value) continue;
      const CCA_String fileRef = reference->GetAttributeUTF8("FileRef");
      // Keyed by the FileRef text as written. When a file is referenced twice, the later check
      // value wins.
      m_references[fileRef.GetCStr()] = value->GetTextUTF8().GetCStr();
      if (fileRef.CompareNoCase("/OFD.xml") == 0) m_coversOfdXml = true;
    }
  }
  // Has to come before the stamp loops, which pass m_sealPath and m_signedValuePath to each
  // annotation.
  if (ICA_XMLNode* seal = info->GetChild("Seal"))
    m_sealPath = ResolvePath(m_folder, OFD_ChildText(seal, "BaseLoc"));
  for (int i = 0; i < info->CountChildren("StampAnnot"); ++i)
    m_stampAnnots.Add(COFD_Annot::CreateFromStampAnnot(document, m_sealPath, m_signedValuePath,
                                                       info->GetChild("StampAnnot", i)));
  // Stamp annotations are accepted under the root as well as under SignedInfo; those in SignedInfo
  // come first in the list.
  for (int i = 0; i < root->CountChildren("StampAnnot"); ++i)
    m_stampAnnots.Add(COFD_Annot::CreateFromStampAnnot(document, m_sealPath, m_signedValuePath,
                                                       root->GetChild("StampAnnot", i)));
  return true;
}

void COFD_Signature::SetSealData(const uint8_t* bytes, int length) {
  // Accepted only before the signature gets its ID, because AddSignature writes these bytes once.
  if (m_document && m_id == 0) ReplaceBytes(m_sealBytes, bytes, length);
}

void COFD_Signature::SetSignedValue(const uint8_t* bytes, int length) {
  if (m_document && m_id == 0) ReplaceBytes(m_signedValueBytes, bytes, length);
}

void COFD_Signature::SetSignatureXml(const uint8_t* bytes, int length) {
  if (m_document && m_id == 0) ReplaceBytes(m_signatureXmlBytes, bytes, length);
}

// Appends to out instead of replacing its content. Bytes set in memory win over the stored file,
// and an existing but empty file counts as success with nothing added.
int COFD_Signature::GetSealData(CCA_ByteArray& out) {
  if (!m_document) return 0;
  if (m_sealBytes.GetSize() > 0) return out.Append(m_sealBytes) ? 1 : 0;
  std::unique_ptr<ICA_StreamReader> reader(m_document->GetPackage()->OpenFile(m_sealPath));
  if (!reader) return 0;
  const int size = static_cast<int>(reader->GetSize());
  CCA_ByteArray bytes;
  if (size > 0 && (!bytes.SetSize(size) || !reader->ReadBlock(bytes.GetData(), size))) return 0;
  return out.Append(bytes) ? 1 : 0;
}

// Paths are held without the leading slash, so it is added here; an empty path stays empty.
CCA_String COFD_Signature::GetSignatureXmlPath() const {
  if (m_signatureXmlPath.IsEmpty() || m_signatureXmlPath.GetCStr()[0] == '/') return m_signatureXmlPath;
  return "/" + m_signatureXmlPath;
}

// Gives an empty string for an unknown reference; null is looked up as an empty name.
CCA_String COFD_Signature::GetCheckValue(const char* fileRef) const {
  auto it = m_references.find(fileRef ? fileRef : "");
  return it == m_references.end() ? CCA_String() : CCA_String(it->second.c_str());
}

// ---- The index ----------------------------------------------------------------

COFD_Signatures::~COFD_Signatures() {
  // Saving comes first because Save rebuilds the index from the signature objects deleted below.
  // The document and its package must still exist at this point.
  if (IsModified()) Save();
  for (int i = 0; i < m_signatures.GetSize(); ++i) delete m_signatures[i];
}

// Returns an index the caller owns, or null when the DocBody names none or one of its signatures
// fails to load.
COFD_Signatures* COFD_Signatures::Open(COFD_Document* document) {
  std::unique_ptr<COFD_Signatures> signatures(new COFD_Signatures(document));
  return signatures->Load(document) ? signatures.release() : nullptr;
}

COFD_Signatures* COFD_Signatures::CreateNew(COFD_Document* document) {
  std::unique_ptr<COFD_Signatures> signatures(new COFD_Signatures(document));
  return signatures->CreateFile(document) ? signatures.release() : nullptr;
}

// Adds the Signatures element to the DocBody, writes an index holding an empty MaxSignId and then
// reads it back through Load, so new and existing indexes are set up by the same code.
int COFD_Signatures::CreateFile(COFD_Document* document) {
  ICA_XMLNode* docBody = document ? document->GetDocBody() : nullptr;
  if (!docBody || !document->GetPackage()) return 0;
  ICA_XMLNode* element = OFD_AppendChild(docBody, "Signatures");
  std::unique_ptr<ICA_XMLDoc> index(OFD_CreateXmlDoc("Signatures"));
  OFD_AppendChild(index->GetRoot(), "MaxSignId");
  CCA_String path;
  path.Format("%s/Signatures.xml", document->GetDocBasePath().GetCStr());
  const CCA_String stored = document->GetPackage()->WriteXml(path, index.get());
  // Load finds the index through this text, so it has to be set before the call at the end. The
  // path the package reports is preferred to the one asked for.
  element->SetText(stored.IsEmpty() ? path : stored);
  document->GetPackage()->SaveOfdXml();
  return Load(document);
}

// Reads the index named in the DocBody and every signature in it; one that fails to load makes the
// whole call return 0. It also works out the next free ID.
int COFD_Signatures::Load(COFD_Document* document) {
  m_document = document;
  ICA_XMLNode* docBody = document ? document->GetDocBody() : nullptr;
  ICA_XMLNode* element = docBody ? docBody->GetChild("Signatures") : nullptr;
  if (!element || !document->GetPackage()) return 0;
  m_indexPath = element->GetText();
  if (m_indexPath.GetLength() > 0 && m_indexPath.GetCStr()[0] == '/') m_indexPath = m_indexPath.Mid(1);
  m_indexDoc.reset(document->GetPackage()->LoadXml(m_indexPath));
  m_root = m_indexDoc ? m_indexDoc->GetRoot() : nullptr;
  if (!m_root) return 0;

  const CCA_String folder = m_indexPath.ReverseFind('/') >= 0 ? GetParentPath(m_indexPath) : CCA_String();
  // Stamp annotation IDs count along with signature IDs, so a new signature takes neither.
  // Starting at 1 makes 2 the lowest ID this scan can lead to.
  unsigned highest = 1;
  for (int i = 0; i < m_root->CountChildren("Signature"); ++i) {
    std::unique_ptr<COFD_Signature> signature(new COFD_Signature(nullptr));
    if (!signature->Load(document, m_root->GetChild("Signature", i), folder)) return 0;
    if (signature->m_id > highest) highest = signature->m_id;
    for (int a = 0; a < signature->GetStampAnnotCount(); ++a) {
      const int id = signature->GetStampAnnot(a)->GetID();
      if (id > 0 && static_cast<unsigned>(id) > highest) highest = static_cast<unsigned>(id);
    }
    // Ownership passes to the list only after a complete load; until then the unique_ptr frees the
    // object on the early return.
    m_signatures.Add(signature.release());
  }
  if (ICA_XMLNode* max = m_root->GetChild("MaxSignId")) {
    const CCA_String text = max->GetText();
    if (!text.IsEmpty()) {
      const unsigned stored = static_cast<unsigned>(text.ToInt());
      // With a stored 5 and a highest used ID of 7, the next ID is 8. A stored value that lags
      // behind the entries therefore causes no duplicate.
      m_nextID = (stored > highest ? stored : highest) + 1;
    }
  } else {
    m_nextID = highest + 1;
  }
  // Loading alone must not count as a change to be saved.
  m_indexDoc->SetModified(false);
  return 1;
}

// Returns the current number and moves on, recording the one just given: 8 is returned, MaxSignId
// reads 8 and m_nextID becomes 9.
unsigned COFD_Signatures::NewSignId() {
  const unsigned id = m_nextID++;
  if (m_root) {
    CCA_String text;
    text.Format("%u", id);
    OFD_GetOrAppendChild(m_root, "MaxSignId")->SetText(text);
  }
  return id;
}

// Finds the first Sign_N folder, counting from 0, that is neither reserved nor in use in the
// package. With files under Sign_0 and Sign_1 reserved, it returns Sign_2.
CCA_String COFD_Signatures::NewSignFolderPath() {
  CCA_String folder;
  for (int n = 0;; ++n) {
    folder.Format("%s/Signs/Sign_%d", m_document->GetDocBasePath().GetCStr(), n);
    // An empty base path would otherwise give a path with a leading slash.
    if (m_document->GetDocBasePath().IsEmpty()) folder.Format("Signs/Sign_%d", n);
    bool reserved = false;
    for (int i = 0; i < m_reservedFolders.GetSize() && !reserved; ++i) reserved = m_reservedFolders[i] == folder;
    if (reserved || m_document->GetPackage()->HasFilesUnder(folder + "/")) continue;
    // A folder handed out stays taken until its signature stores files.
    m_reservedFolders.Add(folder);
    return folder;
  }
}

// Stores the signature's files, gives it an ID and adds its entry. On success the index owns the
// object and deletes it later; on a return of 0 it stays with the caller.
int COFD_Signatures::AddSignature(COFD_Signature* signature) {
  if (!signature || !m_root) return 0;
  COFD_Package* package = m_document->GetPackage();
  if (signature->m_sealBytes.GetSize() > 0) StoreBytes(package, signature->m_sealPath, signature->m_sealBytes);
  m_document->RegisterFile(signature->m_sealPath, CA_CreateUUIDString());
  StoreBytes(package, signature->m_signedValuePath, signature->m_signedValueBytes);
  m_document->RegisterFile(signature->m_signedValuePath, CA_CreateUUIDString());
  // The getter returns the path with a leading slash, so it is resolved to a package path before
  // writing.
  const CCA_String xmlPath = ResolvePath("", signature->GetSignatureXmlPath());
  StoreBytes(package, xmlPath, signature->m_signatureXmlBytes);
  m_document->RegisterFile(xmlPath, CA_CreateUUIDString());
  // Setting the ID ends the time in which the byte and path setters have an effect.
  signature->m_id = NewSignId();
  signature->m_document = m_document;

  ICA_XMLNode* entry = OFD_AppendChild(m_root, "Signature");
  entry->SetAttributeInt("ID", static_cast<int>(signature->m_id));
  if (!signature->m_Type.IsEmpty()) entry->SetAttributeW("Type", signature->m_Type);
  entry->SetAttribute("BaseLoc", MakeRelativePath(m_document->GetDocBasePath(), signature->m_signatureXmlPath));
  m_signatures.Add(signature);
  m_indexDoc->SetModified(true);
  return 1;
}

// Deletes the object, so pointers to it or its stamp annotations become invalid. The entry leaves
// the XML when Save rebuilds it, and the signature's own files are not touched here.
void COFD_Signatures::RemoveSignature(int index) {
  COFD_Signature* signature = GetAt(index);
  if (!signature) return;
  delete signature;
  m_signatures.RemoveAt(index);
  if (m_indexDoc) m_indexDoc->SetModified(true);
}

// Rebuilds the whole index from the list in memory. When no signature is left, the index file and
// its DocBody element are removed instead.
void COFD_Signatures::Save() {
  if (!IsModified()) return;
  COFD_Package* package = m_document->GetPackage();
  m_root->RemoveAllChildren();
  if (m_signatures.GetSize() > 0) {
    CCA_String text;
    // Writes the next ID, not the last one given. If that is 9, loading continues at 10, which
    // skips a number but repeats none.
    text.Format("%u", m_nextID);
    OFD_AppendChild(m_root, "MaxSignId")->SetText(text);
    for (int i = 0; i < m_signatures.GetSize(); ++i) {
      COFD_Signature* signature = m_signatures[i];
      if (!signature) continue;
      ICA_XMLNode* entry = OFD_AppendChild(m_root, "Signature");
      entry->SetAttributeInt("ID", static_cast<int>(signature->m_id));
      if (!signature->m_Type.IsEmpty()) entry->SetAttributeW("Type", signature->m_Type);
      entry->SetAttribute("BaseLoc", MakeRelativePath(m_document->GetDocBasePath(), signature->m_signatureXmlPath));
    }
    package->WriteXml(m_indexPath, m_indexDoc.get());
  } else {
    package->RemoveFile(m_indexPath);
    // The DocBody must not name a file that is gone.
    if (ICA_XMLNode* docBody = m_document->GetDocBody()) {
      docBody->RemoveChildren("Signatures");
      package->SaveOfdXml();
    }
  }
  m_indexDoc->SetModified(false);
}

// Collects the stamps whose first page reference is this page's ID. The pointers still belong to
// the signatures, so they must not be deleted and end with RemoveSignature or the index itself.
CCA_ArrayTemplate<COFD_Annot*> COFD_Page::GetSignatureStampAnnots() {
  CCA_ArrayTemplate<COFD_Annot*> out;
  COFD_Signatures* signatures = m_document ? m_document->GetSignatures() : nullptr;
  if (!signatures) return out;
  for (int i = 0; i < signatures->GetCount(); ++i) {
    COFD_Signature* signature = signatures->GetAt(i);
    for (int a = 0; signature && a < signature->GetStampAnnotCount(); ++a) {
      COFD_Annot* annot = signature->GetStampAnnot(a);
      const CCA_ArrayTemplate<int> refs = annot->GetPageRefs();
      // A stamp without page references is left out.
      if (refs.GetSize() > 0 && static_cast<unsigned>(refs[0]) == GetID()) out.Add(annot);
    }
  }
  return out;
}

/*
 * Opens, edits and saves an OFD package held as a zip. LoadFile sniffs the content and hands a zip
 * to Open, which parses the container and then OFD.xml, whose DocBody elements lead to the
 * documents. Package files are read and written through the entries of m_zip; OFD.xml is edited as
 * a tree and reaches the zip in SaveOfdXml, which SaveToStream calls first. The zip belongs either
 * to the parser or to the package, as m_ownsZip tells, and ReleaseSource depends on that flag.
 * m_docRootPaths runs parallel to the DocBody elements.
 */
#include "ofd/cofd_package.h"

#include <cstring>

#include "base/ca_charset.h"
#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_xml_module.h"
#include "base/cca_zip_module.h"
#include "ofd/cofd_document.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_xml.h"

namespace {

// Null until OFD_SetPdfReaderFactory is called; until then LoadFile answers OFD_ERR_NOT_OFD for a
// PDF.
OFD_DocReaderFactory g_pdfReaderFactory = nullptr;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

int SignatureType(const uint8_t* p) {
  if (std::memcmp(p, "%PDF", 4) == 0) return OFD_INPUT_PDF;
  if (std::memcmp(p, "PK\x03\x04", 4) == 0) return OFD_INPUT_ZIP;
  return OFD_INPUT_UNKNOWN;
}

// Entry names as OpenFile looks them up: leading ".", "/", "\" and blanks
// dropped.
CCA_String EntryName(const char* path) {
  if (!path) return CCA_String();
  while (*path == '.' || *path == '/' || *path == '\\' || IsBlank(*path)) ++path;
  // Only the front is trimmed: "/./Doc_0/Document.xml" gives "Doc_0/Document.xml", while a ".."
  // further in stays as it is.
  return CCA_String(path);
}

CCA_ZipModule* ZipModule() { return CCA_Context::Get()->GetZipModule(); }

}  // namespace

void OFD_SetPdfReaderFactory(OFD_DocReaderFactory factory) { g_pdfReaderFactory = factory; }
OFD_DocReaderFactory OFD_GetPdfReaderFactory() { return g_pdfReaderFactory; }

int OFD_SniffInput(ICA_StreamReader* reader) {
  if (!reader || reader->GetSize() <= 22) return OFD_INPUT_UNKNOWN;
  const int saved = reader->GetPosition();
  int type = OFD_INPUT_UNKNOWN;
  uint8_t head[4];
  if (reader->SetPosition(0) && reader->ReadBlock(head, 4)) {
    type = SignatureType(head);
    if (type == OFD_INPUT_UNKNOWN) {
      // At most 1024 bytes after the head: a 100-byte input gives 96, and the loop then ends at
      // offset 92, on the last four bytes. The size test above keeps count at 19 or more.
      const int count = reader->GetSize() - 4 < 1024 ? reader->GetSize() - 4 : 1024;
      CCA_ArrayTemplate<uint8_t> buffer;
      buffer.SetSize(count);
      if (reader->ReadBlock(buffer.GetData(), count)) {
        // The window starts after the first four bytes, so a signature may
        // begin at any offset up to 1024.
        for (int i = 0; i + 4 <= count && type == OFD_INPUT_UNKNOWN; ++i) type = SignatureType(&buffer[i]);
      }
    }
  }
  // LoadFile passes the same stream on to Open, so sniffing must leave the position as it was
  // found.
  reader->SetPosition(saved);
  return type;
}

COFD_Package::COFD_Package() = default;

COFD_Package::~COFD_Package() {
  Close();
  delete m_pdfReader;
}

void COFD_Package::Create() {
  Close();
  m_zip = ZipModule()->CreateZip();
  m_ownsZip = true;
  m_ofdXml = OFD_CreateXmlDoc("OFD");
  m_root = m_ofdXml->GetRoot();
  m_root->SetAttribute("DocType", "OFD");
  m_root->SetAttribute("Version", "1.0");
  ResetDocRootCache();
  SaveOfdXml();
}

int COFD_Package::LoadFile(const char* path, const char* password, int streamFlag) {
  if (!path || !*path) return OFD_ERR_UNREADABLE;
  const CCA_WString wide = CA_UTF8ToWide(path);
  return LoadFile(wide.GetCStr(), password, streamFlag);
}

int COFD_Package::LoadFile(const char16_t* path, const char* password, int streamFlag) {
  if (!path || !*path) return OFD_ERR_UNREADABLE;
  m_wsFilePath = path;
  ICA_StreamReader* stream = CA_CreateFileStreamReader(path, streamFlag != 0);
  if (!stream) return OFD_ERR_UNREADABLE;
  const int type = OFD_SniffInput(stream);
  if (type == OFD_INPUT_ZIP) return Open(stream, 1);
  if (type == OFD_INPUT_PDF && g_pdfReaderFactory) {
    // What SaveToStream writes is a zip, so Save must not put it over the PDF that was opened.
    m_unsaveable = true;
    delete m_pdfReader;
    m_pdfReader = g_pdfReaderFactory();
    if (!m_pdfReader) {
      delete stream;
      return OFD_ERR_NOT_OFD;
    }
    if (streamFlag) return m_pdfReader->LoadStream(this, stream, 1, password);
    delete stream;
    return m_pdfReader->LoadFile(this, path, password);
  }
  delete stream;
  return OFD_ERR_NOT_OFD;
}

// Open and Save both release the old source first, since this overwrites m_zipParser and m_zip
// without deleting them.
bool COFD_Package::ParseSource() {
  m_zipParser = ZipModule()->CreateZipParser();
  if (!m_zipParser || m_zipParser->Parse(m_pStreamReader) != 0) return false;
  m_zip = m_zipParser->GetZip();
  m_ownsZip = false;
  return true;
}

// With owns set, the reader belongs to the package from here on, even when the call fails: the
// failure paths through Close delete it.
int COFD_Package::Open(ICA_StreamReader* reader, int owns) {
  if (m_ofdXml) {
    Close();
    m_modified = false;
  }
  // Whatever an earlier failed open kept (an enveloped package keeps its
  // parser) goes too.
  ReleaseSource();
  m_pStreamReader = reader;
  m_ownsSource = owns != 0;
  if (!ParseSource()) {
    Close();
    return OFD_ERR_UNREADABLE;
  }
  if (!m_zip) {
    Close();
    return OFD_ERR_NOT_OFD;
  }
  // Returns without Close, so the container's entries can still be read through OpenFile while
  // OFD.xml stays unloaded.
  if (m_zip->GetEntry("Envelope.xml") && m_zip->GetEntry("_Content.dat")) return OFD_ERR_ENVELOPED;
  if (m_zip->GetEntry("EncryptList.xml")) m_unsaveable = true;
  m_ofdXml = LoadXml("OFD.xml");
  if (!m_ofdXml || !m_ofdXml->GetRoot()) {
    Close();
    return OFD_ERR_NOT_OFD;
  }
  m_root = m_ofdXml->GetRoot();
  ResetDocRootCache();
  return OFD_OK;
}

// Leaves one empty path for each DocBody, where empty means not resolved yet. The count comes from
// m_root, so call this after the root is set.
void COFD_Package::ResetDocRootCache() {
  m_docRootPaths.RemoveAll();
  m_docRootPaths.SetSize(GetDocBodyCount());
}

int COFD_Package::GetDocBodyCount() { return m_root ? m_root->CountChildren("DocBody") : 0; }

ICA_XMLNode* COFD_Package::GetDocBody(int index) {
  if (!m_root || index < 0) return nullptr;
  return m_root->GetChild("DocBody", index);
}

int COFD_Package::GetDocBodyIndex(ICA_XMLNode* docBody) {
  if (!docBody) return -1;
  const int count = GetDocBodyCount();
  for (int i = 0; i < count; ++i)
    if (GetDocBody(i) == docBody) return i;
  return -1;
}

CCA_String COFD_Package::GetDocRootPath(ICA_XMLNode* docBody) {
  const int index = GetDocBodyIndex(docBody);
  if (index < 0) return CCA_String();
  if (index >= m_docRootPaths.GetSize()) m_docRootPaths.SetSize(index + 1);
  if (m_docRootPaths[index].IsEmpty()) {
    CCA_String path = ResolvePath("", OFD_ChildText(docBody, "DocRoot"));
    // An empty result is not stored, so the next call tries to resolve the path again.
    if (!path.IsEmpty()) m_docRootPaths[index] = path;
  }
  return m_docRootPaths[index];
}

void COFD_Package::SetDocRootPath(ICA_XMLNode* docBody, const CCA_String& path) {
  const int index = GetDocBodyIndex(docBody);
  if (index < 0) return;
  if (index >= m_docRootPaths.GetSize()) m_docRootPaths.SetSize(index + 1);
  m_docRootPaths[index] = path;
}

// Numbering starts at the DocBody count and goes up past taken paths. With Doc_0 and Doc_2 in use
// the count is 2, Doc_2 is taken, and Doc_3 is the answer. The loop ends because no more than
// count paths can be taken.
CCA_String COFD_Package::MakeNewDocumentPath() {
  const int count = GetDocBodyCount();
  for (int number = count;; ++number) {
    CCA_String path;
    path.Format("Doc_%d/Document.xml", number);
    bool taken = false;
    for (int i = count - 1; i >= 0 && !taken; --i) taken = GetDocRootPath(GetDocBody(i)) == path;
    if (!taken) return path;
  }
}

ICA_XMLNode* COFD_Package::InsertDocBody(int index) {
  if (!m_root) return nullptr;
  const CCA_String path = MakeNewDocumentPath();
  const int count = GetDocBodyCount();
  if (index < 0 || index > count) index = count;
  // The position among all of the root's children: before the DocBody now
  // at index, or after the last child.
  int position = -1;
  if (index < count) position = OFD_ChildIndex(m_root, GetDocBody(index));
  ICA_XMLNode* docBody = OFD_InsertChild(m_root, position, "DocBody");
  OFD_AppendChild(docBody, "DocRoot")->SetText(path);
  // Shifts the later cached paths along with their DocBody elements; the empty slot is filled from
  // DocRoot on first use.
  m_docRootPaths.InsertAt(index, CCA_String());

  std::unique_ptr<ICA_XMLDoc> document(OFD_CreateXmlDoc("Document"));
  ICA_XMLNode* root = document->GetRoot();
  ICA_XMLNode* area = OFD_AppendChild(OFD_AppendChild(root, "CommonData"), "PageArea");
  OFD_AppendChild(area, "PhysicalBox")->SetText(FormatBox(CCA_RectF(0, 0, 210, 297)));
  // The page list starts empty, and LoadDocument returns null until a page is added.
  OFD_AppendChild(root, "Pages");
  WriteXml(path, document.get());
  return docBody;
}

COFD_Document* COFD_Package::LoadDocument(int index, int version) {
  if (index < 0 || index >= GetDocBodyCount()) return nullptr;
  ICA_XMLNode* docBody = GetDocBody(index);
  if (!docBody) return nullptr;
  std::unique_ptr<COFD_Document> document(new COFD_Document());
  document->LoadDocument(this, docBody, version);
  // Runs before the page test so that pages the PDF reader builds are counted.
  if (m_pdfReader) m_pdfReader->BuildDocument(document.get());
  if (document->GetPageCount() < 1) return nullptr;
  return document.release();
}

CCA_WString COFD_Package::GetVersion() { return m_root ? m_root->GetAttributeW("Version") : CCA_WString(); }

void COFD_Package::SetVersion(const char16_t* version) {
  if (m_root) m_root->SetAttributeW("Version", version ? version : u"");
}

// An existing entry is reused and only gets new data. "/Doc_0/Document.xml" is stored as
// "Doc_0/Document.xml". An empty return means nothing was stored.
CCA_String COFD_Package::WriteFile(const char* path, ICA_StreamReader* reader) {
  if (!path || !*path || !m_zip) return CCA_String();
  CCA_String name(path[0] == '/' ? path + 1 : path);
  if (name.IsEmpty()) return name;
  ICA_ZipEntry* entry = m_zip->GetEntry(name);
  if (!entry) {
    entry = ZipModule()->CreateZipEntry();
    entry->SetName(name);
    entry->SetCompressMethod(1);
    m_zip->AddEntry(name, entry);
  }
  entry->SetData(reader);
  m_modified = true;
  return name;
}

CCA_String COFD_Package::WriteXml(const char* path, ICA_XMLDoc* doc) {
  std::unique_ptr<ICA_StreamReader> bytes(CA_XmlDocToMemoryStream(doc));
  if (!bytes) return CCA_String();
  return WriteFile(path, bytes.get());
}

ICA_StreamReader* COFD_Package::OpenFile(const char* path) {
  const CCA_String name = EntryName(path);
  if (name.IsEmpty() || !m_zip) return nullptr;
  ICA_ZipEntry* entry = m_zip->GetEntry(name);
  // A folder entry gives null here, though FileExists answers 1 for it.
  if (!entry || entry->IsFolder()) return nullptr;
  return entry->GetReadStream();
}

ICA_XMLDoc* COFD_Package::LoadXml(const char* path) {
  std::unique_ptr<ICA_StreamReader> stream(OpenFile(path));
  if (!stream) return nullptr;
  return CCA_Context::Get()->GetXmlModule()->ParseDoc(stream.get());
}

int COFD_Package::FileExists(const char* path) {
  const CCA_String name = EntryName(path);
  if (name.IsEmpty() || !m_zip) return 0;
  return m_zip->GetEntry(name) ? 1 : 0;
}

void COFD_Package::RemoveFile(const char* path) {
  if (!path || !*path || !m_zip) return;
  m_zip->RemoveEntry(path[0] == '/' ? path + 1 : path);
  m_modified = true;
}

// Appends to out without clearing it; folders, empty files and OFD.xml are left out. The prefix is
// plain text, not a folder name: "doc_1" matches "Doc_1/Document.xml" and also
// "Doc_10/Document.xml".
void COFD_Package::ListFiles(const char* prefix, CCA_ArrayTemplate<CCA_String>& out) {
  if (!m_zip) return;
  const CCA_String wanted(prefix ? prefix : "");
  CCA_String wantedLower = wanted;
  wantedLower.MakeLower();
  CA_POSITION pos = m_zip->GetFirstPosition();
  while (pos) {
    CCA_String name;
    ICA_ZipEntry* entry = nullptr;
    m_zip->GetNextEntry(pos, name, entry);
    if (!entry || entry->IsFolder() || entry->GetSize() == 0) continue;
    if (name.CompareNoCase("OFD.xml") == 0) continue;
    bool match = name.Left(wanted.GetLength()) == wanted;
    if (!match) {
      CCA_String lower = name;
      lower.MakeLower();
      match = lower.Left(wantedLower.GetLength()) == wantedLower;
    }
    if (match) out.Add(name);
  }
}

int COFD_Package::HasFilesUnder(const char* prefix) {
  if (!prefix || !*prefix) return 0;
  CCA_ArrayTemplate<CCA_String> files;
  ListFiles(prefix, files);
  return files.GetSize() > 0 ? 1 : 0;
}

void COFD_Package::SaveOfdXml() {
  if (!m_ofdXml || !m_ofdXml->IsModified()) return;
  if (ICA_XMLNode* docInfo = GetDocBody(0) ? GetDocBody(0)->GetChild("DocInfo") : nullptr) {
    static const char* const kDroppedWhenEmpty[] = {"Title",   "Author",    "Subject", "Abstract",
                                                    "CreationDate", "ModDate", "DocUsage", "Cover",
                                                    "Creator", "CreatorVersion"};
    for (const char* name : kDroppedWhenEmpty) {
      ICA_XMLNode* child = docInfo->GetChild(name);
      if (child && child->GetTextW().IsEmpty()) docInfo->RemoveChild(child);
    }
    ICA_XMLNode* keywords = docInfo->GetChild("Keywords");
    if (keywords && keywords->CountChildren("Keyword") == 0) docInfo->RemoveChild(keywords);
  }
  WriteXml("OFD.xml", m_ofdXml);
  // Cleared so that the next save does not write OFD.xml again unless the tree changes.
  m_ofdXml->SetModified(false);
}

int COFD_Package::SaveToStream(ICA_StreamWriter* writer) {
  if (!writer) return 0;
  SaveOfdXml();
  if (!m_zip || m_zip->GetEntryCount() == 0) return 0;
  std::unique_ptr<ICA_ZipCreator> creator(ZipModule()->CreateZipCreator(writer));
  if (!creator) return 0;
  if (!creator->WriteZip(m_zip)) {
    // Nothing half-written may take the target's place.
    writer->Discard();
    return 0;
  }
  return creator->Finish() ? 1 : 0;
}

int COFD_Package::SaveAs(const char16_t* path) {
  if (!path || !*path) return 0;
  std::unique_ptr<ICA_StreamWriter> writer(CA_CreateFileStreamWriter(path));
  if (!writer) return 0;
  const int result = SaveToStream(writer.get());
  // Covers the failures that SaveToStream reports without discarding, such as an empty zip; after
  // a failed WriteZip it is a second call.
  if (!result) writer->Discard();
  writer.reset();
  if (result) m_modified = false;
  return result;
}

int COFD_Package::Save() {
  // Save needs a source the package owns and a path to write to: a stream given to Open with owns
  // 0 leaves m_ownsSource false, so the call returns 0.
  if (m_unsaveable || !m_ownsSource || m_wsFilePath.IsEmpty()) return 0;
  // The new image goes to a file beside the target, which replaces the
  // target only once it is complete; the source stays open (and readable)
  // until then, so a failed save leaves both the file and the package as
  // they were.
  std::unique_ptr<ICA_StreamWriter> writer(CA_CreateFileStreamWriter(m_wsFilePath.GetCStr()));
  if (!writer) return 0;
  if (!SaveToStream(writer.get())) {
    writer->Discard();
    return 0;
  }
  writer.reset();
  // The old parser and its entries still refer to the replaced file, so they are rebuilt from the
  // new one. Entry pointers taken earlier are dead after this, but m_ofdXml and m_root stay valid.
  ReleaseSource();
  m_pStreamReader = CA_CreateFileStreamReader(m_wsFilePath.GetCStr());
  m_ownsSource = true;
  if (!m_pStreamReader || !ParseSource()) {
    // The new file is already in place; only reopening it failed. m_zip is null from here, so
    // OpenFile returns null.
    ReleaseSource();
    return 0;
  }
  m_modified = false;
  return 1;
}

// The parser goes before the stream it was given. A zip that came from the parser is only
// forgotten, while one from CreateZip is deleted here. Each pointer is nulled, so a second call
// finds nothing to delete.
void COFD_Package::ReleaseSource() {
  if (m_zipParser) {
    delete m_zipParser;
    m_zipParser = nullptr;
    if (!m_ownsZip) m_zip = nullptr;
  }
  if (m_ownsZip) {
    delete m_zip;
    m_zip = nullptr;
    m_ownsZip = false;
  }
  if (m_ownsSource) delete m_pStreamReader;
  m_pStreamReader = nullptr;
}

// Changes not yet saved are dropped. m_root points into m_ofdXml, so both are cleared together.
// The PDF reader stays until the destructor or the next PDF load.
void COFD_Package::Close() {
  delete m_ofdXml;
  m_ofdXml = nullptr;
  m_root = nullptr;
  ReleaseSource();
}

// One OFD package held open: the zip container of its files, the parsed
// OFD.xml, and the way in for its documents. Every part of the model reads
// and writes package files through it. Paths inside the package are "/"
// separated byte strings without a leading "/".
#pragma once

#include <memory>

#include "base/cca_array_template.h"
#include "base/cca_object.h"
#include "base/cca_string.h"
#include "base/cca_wstring.h"
#include "base/ica_stream_reader.h"
#include "base/ica_stream_writer.h"
#include "base/ica_xml_doc.h"
#include "base/ica_zip.h"
#include "base/ica_zip_parser.h"
#include "ofd/iofd_doc_reader.h"

class COFD_Document;

// Result codes of LoadFile and Open.
enum {
  OFD_OK = 0,
  OFD_ERR_UNREADABLE = -1,
  OFD_ERR_NOT_OFD = -2,
  OFD_ERR_ENVELOPED = -6,
};

// What an input stream holds, judged by its first bytes.
enum { OFD_INPUT_UNKNOWN = 0, OFD_INPUT_ZIP = 1, OFD_INPUT_PDF = 3 };
int OFD_SniffInput(ICA_StreamReader* reader);

class COFD_Package : public CCA_Object {
 public:
  COFD_Package();
  ~COFD_Package() override;
  COFD_Package(const COFD_Package&) = delete;
  COFD_Package& operator=(const COFD_Package&) = delete;

  // A new empty package with an OFD.xml (DocType "OFD", Version "1.0").
  void Create();
  // Opens a file by its content: 0, the codes of Open or of the PDF
  // reader, -1 (empty path, unreadable) or -2 (neither zip nor PDF).
  int LoadFile(const char16_t* path, const char* password, int streamFlag);
  // The same with a UTF-8 path.
  int LoadFile(const char* path, const char* password, int streamFlag);
  // Parses a zip stream as a package: 0, -1, -2 or -6.
  int Open(ICA_StreamReader* reader, int owns);

  // A new document of DocBody index at version (-1 current); null for a
  // bad index or a document without pages. The caller owns it.
  COFD_Document* LoadDocument(int index, int version);
  int GetDocBodyCount();
  ICA_XMLNode* GetDocBody(int index);
  int GetDocBodyIndex(ICA_XMLNode* docBody);
  ICA_XMLNode* AddDocBody() { return InsertDocBody(-1); }
  ICA_XMLNode* InsertDocBody(int index);
  CCA_String GetDocRootPath(ICA_XMLNode* docBody);
  // Sets the cached DocRoot path of a DocBody (documents do, on loading a
  // version and on saving).
  void SetDocRootPath(ICA_XMLNode* docBody, const CCA_String& path);
  CCA_WString GetVersion();
  void SetVersion(const char16_t* version);

  // Stores the stream's bytes as the file at path; returns the stored path.
  CCA_String WriteFile(const char* path, ICA_StreamReader* reader);
  // Stores an XML document as UTF-8 at path; returns the stored path.
  CCA_String WriteXml(const char* path, ICA_XMLDoc* doc);
  // A new reader of a file's bytes (caller owns it), or null.
  ICA_StreamReader* OpenFile(const char* path);
  // A new parsed document of a file (caller owns it), or null.
  ICA_XMLDoc* LoadXml(const char* path);
  int FileExists(const char* path);
  void RemoveFile(const char* path);
  void ListFiles(const char* prefix, CCA_ArrayTemplate<CCA_String>& out);
  int HasFilesUnder(const char* prefix);

  void SaveOfdXml();
  int SaveToStream(ICA_StreamWriter* writer);
  int SaveAs(const char16_t* path);
  int Save();
  void Close();

  ICA_XMLNode* GetRoot() { return m_root; }
  ICA_XMLDoc* GetOfdXml() { return m_ofdXml; }
  IOFD_DocReader* GetPdfReader() { return m_pdfReader; }
  const CCA_WString& GetFilePath() const { return m_wsFilePath; }
  bool IsModified() const { return m_modified; }
  bool IsUnsaveable() const { return m_unsaveable; }
  ICA_Zip* GetZip() { return m_zip; }

  int m_useCount = 0;

 private:
  CCA_String MakeNewDocumentPath();
  ICA_XMLNode* FindDocBody(int index);
  void ResetDocRootCache();
  bool ParseSource();
  void ReleaseSource();

  ICA_XMLNode* m_root = nullptr;
  bool m_ownsSource = false;
  ICA_StreamReader* m_pStreamReader = nullptr;
  ICA_ZipParser* m_zipParser = nullptr;
  CCA_WString m_wsFilePath;
  ICA_Zip* m_zip = nullptr;
  bool m_ownsZip = false;
  ICA_XMLDoc* m_ofdXml = nullptr;
  CCA_ArrayTemplate<CCA_String> m_docRootPaths;
  bool m_modified = false;
  bool m_unsaveable = false;
  IOFD_DocReader* m_pdfReader = nullptr;
};

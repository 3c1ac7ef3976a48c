/*
 * Opens a PDF from a path, memory or a stream, then gives an OFD document its pages and
 * document-level records without converting page content. The load functions end in FinishLoad,
 * which counts the pages and adds a document body to the package. BuildDocument then adds one page
 * per PDF page and registers the reader for that document, and ConvertPage sets a page's size and
 * load hook. When the hook fires, LoadPageContent finds the reader through the shared registry and
 * hands over to the page walk, so a load must succeed before BuildDocument, and the reader must
 * outlive the page loads it serves.
 */
#include "pdf/pdf_reader.h"

#include "pdf/engine/pdf_action.h"

#include <w32/path.h>

#include <string>

#include "base/ca_charset.h"
#include "base/ca_date_time.h"
#include "base/ca_uuid.h"
#include "ofd/cofd_action.h"
#include "ofd/cofd_doc_info.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_vpreferences.h"
#include "pdf/engine/pdf_action.h"
#include "pdf/font_name_table.h"
#include "pdf/pdf_document_records.h"
#include "pdf/pdf_fonts.h"
#include "pdf/pdf_tile_merger.h"

CCA_Matrix g_pdfPointToMm(0.35277778f, 0, 0, 0.35277778f, 0, 0);

namespace {

// The map does not own its readers or documents. Null is a valid state: the destructor skips its
// scan and LoadPageContent returns 0.
PdfReaderMap* g_mapPdfReaders = nullptr;

void RunHook(COFD_Document* document, COFD_Page* page) { COFD_PdfReader::LoadPageContent(document, page); }

// The block reader of LoadStream: the stream is the parameter.
int ReadStreamBlock(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
  auto* stream = static_cast<ICA_StreamReader*>(param);
  // The stream takes int positions and sizes, so anything above 0x7fffffff would turn negative in
  // the casts below; it is reported as a failed read instead.
  if (!stream || position > 0x7fffffffUL || size > 0x7fffffffUL) return 0;
  if (!stream->SetPosition(static_cast<int>(position))) return 0;
  return stream->ReadBlock(buffer, static_cast<int>(size)) ? 1 : 0;
}

}  // namespace

PdfReaderMap& PdfReaderRegistry() {
  if (!g_mapPdfReaders) g_mapPdfReaders = new PdfReaderMap;
  return *g_mapPdfReaders;
}

void PdfReaderRegistryCreate() { PdfReaderRegistry().clear(); }

// Readers still registered are not deleted here. Clearing the pointer matters, because a reader
// destroyed later tests it before touching the map.
void PdfReaderRegistryDestroy() {
  delete g_mapPdfReaders;
  g_mapPdfReaders = nullptr;
}

IOFD_DocReader* COFD_PdfReader::Create() { return new COFD_PdfReader(); }

COFD_PdfReader::COFD_PdfReader() {
  m_defaultColorSpace = COFD_ColorSpace::Create(COFD_ColorSpace::kRGB);
  CA_AcquireFontNameTable();
}

// Entries are matched by value because one reader can be registered for several documents, and
// each leftover entry would dangle in the load hook. erase returns the next iterator, so the loop
// advances by hand only when nothing was erased.
COFD_PdfReader::~COFD_PdfReader() {
  if (g_mapPdfReaders) {
    for (auto it = g_mapPdfReaders->begin(); it != g_mapPdfReaders->end();) {
      if (it->second == this) it = g_mapPdfReaders->erase(it);
      else ++it;
    }
  }
  CA_ReleaseFontNameTable();
  delete m_defaultColorSpace;
  // Font handles go before the document they were read from.
  m_fonts.clear();
  m_directFonts.clear();
  // A document opened by LoadStream reads through m_fileAccess, whose param is the source stream,
  // so the document goes before the stream.
  m_pdfDoc.reset();
  if (!m_streamNotOwned) delete m_sourceStream;
}

int COFD_PdfReader::MapOpenError(int engineError) const {
  if (engineError == pdf_engine::kErrPassword) return PDF_LOAD_PASSWORD;
  if (engineError == pdf_engine::kErrSecurity) return PDF_LOAD_SECURITY;
  return PDF_LOAD_FAILED;
}

int COFD_PdfReader::LoadFile(COFD_Package* package, const char16_t* path, const char* password) {
  if (!package || !path || !*path) return PDF_LOAD_BAD_ARGUMENT;
  // Wide paths reach the engine as UTF-8 host paths.
  return LoadFileA(package, CA_WideToUTF8(path).GetCStr(), password);
}

int COFD_PdfReader::LoadFileA(COFD_Package* package, const char* path, const char* password) {
  if (!package || !path || !*path) return PDF_LOAD_BAD_ARGUMENT;
  const std::string host = w32::ToHostPath(std::string_view(path));
  int error = pdf_engine::kErrUnknown;
  std::unique_ptr<pdf_engine::Document> doc = pdf_engine::LoadDocument(host.c_str(), password, &error);
  if (!doc) return MapOpenError(error);
  // The member is replaced only after a successful open, so a wrong password leaves an earlier
  // document in place.
  m_pdfDoc = std::move(doc);
  m_sourcePath = host.c_str();
  m_password = password ? password : "";
  return FinishLoad(package);
}

int COFD_PdfReader::LoadMemory(COFD_Package* package, const void* data, int size, const char* password) {
  if (!package || !data || size <= 0) return PDF_LOAD_BAD_ARGUMENT;
  int error = pdf_engine::kErrUnknown;
  std::unique_ptr<pdf_engine::Document> doc =
      pdf_engine::LoadMemDocument(data, static_cast<size_t>(size), password, &error);
  if (!doc) return MapOpenError(error);
  m_pdfDoc = std::move(doc);
  return FinishLoad(package);
}

int COFD_PdfReader::LoadStream(COFD_Package* package, ICA_StreamReader* stream, int takeOwnership,
                               const char* password) {
  if (!package || !stream) return PDF_LOAD_BAD_ARGUMENT;
  if (m_sourceStream && m_sourceStream != stream && !m_streamNotOwned) delete m_sourceStream;
  m_sourceStream = stream;
  // Ownership is settled before the open is tried: with takeOwnership nonzero the reader keeps and
  // later deletes the stream even when this load fails, so the caller must not delete it. Only the
  // null-argument return above leaves it with the caller.
  m_streamNotOwned = takeOwnership == 0;
  const int size = stream->GetSize();
  // A negative size cast to unsigned long would become a huge length, so it counts as an empty
  // file.
  m_fileAccess.length = size > 0 ? static_cast<unsigned long>(size) : 0;
  m_fileAccess.read = &ReadStreamBlock;
  m_fileAccess.param = stream;
  int error = pdf_engine::kErrUnknown;
  std::unique_ptr<pdf_engine::Document> doc = pdf_engine::LoadCustomDocument(m_fileAccess, password, &error);
  if (!doc) return MapOpenError(error);
  m_pdfDoc = std::move(doc);
  return FinishLoad(package);
}

// The page count is checked before the package is touched, so a PDF without pages leaves the
// package as it was and the reader without a document.
int COFD_PdfReader::FinishLoad(COFD_Package* package) {
  const int pages = m_pdfDoc->PageCount();
  if (pages <= 0) {
    m_pdfDoc.reset();
    return PDF_LOAD_FAILED;
  }
  m_pageCount = pages;
  if (!package->GetRoot()) package->Create();
  package->SetVersion(u"1.1");
  if (!package->AddDocBody()) return PDF_LOAD_BAD_ARGUMENT;
  package->SaveOfdXml();
  return 0;
}

void COFD_PdfReader::BuildDocument(COFD_Document* document) {
  if (!document || !m_pdfDoc) return;
  // Image resources belong to the document they were made in.
  if (document != m_document) {
    m_imageResources.clear();
    m_fonts.clear();
    m_directFonts.clear();
  }
  m_document = document;
  // A document body this reader filled before is only registered again.
  if (document->GetPageCount() == 0) {
    // The pages start empty; their content is converted later, one page at a time, by the load
    // hook.
    for (int i = 0; i < m_pageCount; ++i) document->AddPage();
    FillDocInfo();
    FillViewerPreferences();
    FillPermissions();
    document->Save();
    document->LoadPageList();
    BuildOutlines();
    ConvertOpenAction();
  }
  // Registering again replaces the previous entry, so the last reader to build a document serves
  // its pages.
  PdfReaderRegistry()[document] = this;
}

void COFD_PdfReader::FillDocInfo() {
  ICA_XMLNode* body = m_document->GetDocBody();
  // Asked before GetDocInfo, so it tells whether the record was there beforehand. Existing dates
  // and ID are kept, while the PDF's text fields are filled in either way.
  const bool existed = body && body->GetChild("DocInfo", 0);
  COFD_DocInfo* info = m_document->GetDocInfo();
  if (!info) return;
  if (!existed) {
    info->SetCreationDate(CA_UTF8ToWide(CA_GetDateString().GetCStr()).GetCStr());
    // ModDate is an xs:date in the package schema, like CreationDate.
    info->SetModDate(CA_UTF8ToWide(CA_GetDateString().GetCStr()).GetCStr());
    const CCA_String uuid = CA_CreateUUIDString();
    std::string id;
    // Dropping the dashes turns a 36-character UUID into 32 characters.
    for (const char* p = uuid.GetCStr(); *p; ++p)
      if (*p != '-') id += *p;
    info->SetDocID(CA_UTF8ToWide(id.c_str()).GetCStr());
  }
  PdfFillDocInfoText(*m_pdfDoc, info);
}

void COFD_PdfReader::FillViewerPreferences() {
  COFD_VPreferences* prefs = m_document->GetOrCreateVPreferences();
  if (prefs) PdfFillViewerPreferences(*m_pdfDoc, prefs);
}

void COFD_PdfReader::FillPermissions() {
  const long flags = m_pdfDoc->Permissions();
  // -1 has every permission bit set, so there is no restriction to carry over.
  if (flags == -1) return;
  PdfApplyPermissions(flags, m_document);
}

void COFD_PdfReader::BuildOutlines() {
  if (m_pageCount < 1) return;
  PdfBuildOutlines(*m_pdfDoc, m_document);
}

void COFD_PdfReader::ConvertOpenAction() {
  COFD_Action* action = nullptr;
  const int kind = m_pdfDoc->OpenAction();
  if (kind == pdf_engine::kOpenDestination) {
    pdf_engine::Destination dest;
    if (m_pdfDoc->GetOpenActionDest(&dest)) action = ConvertGoto(dest);
  } else if (kind == pdf_engine::kOpenAction) {
    const std::vector<pdf_engine::Action> chain = pdf_engine::OpenActionChain(*m_pdfDoc);
    // Only the first action of the chain is converted; later ones are dropped.
    if (!chain.empty()) action = ConvertAction(chain.front());
  }
  if (!action) return;
  action->m_event = OFD_EVENT_DO;
  // A new list (the old actions copied) marks the document changed.
  COFD_ActionArray* existing = m_document->GetActions();
  COFD_ActionArray* actions = existing ? CloneActions(existing) : new COFD_ActionArray();
  actions->Add(action);
  m_document->SetActions(actions);
}

void COFD_PdfReader::ConvertPage(COFD_Page* page, int index) {
  if (!page || !m_pdfDoc || index < 0 || index >= m_pageCount) return;
  pdf_engine::PageSize size;
  if (!m_pdfDoc->GetPageSize(index, &size)) return;
  // A 612 x 792 point page becomes 215.9 x 279.4 mm.
  const float width = static_cast<float>(size.width * 25.4 / 72);
  const float height = static_cast<float>(size.height * 25.4 / 72);
  page->SetAreaBox(OFD_BOX_PHYSICAL, CCA_RectF(0, 0, width, height));
  page->SetLoadHook(&RunHook);
}

int COFD_PdfReader::LoadPageContent(COFD_Document* document, COFD_Page* page) {
  if (!document || !page || !g_mapPdfReaders) return 0;
  auto found = g_mapPdfReaders->find(document);
  if (found == g_mapPdfReaders->end()) return 0;
  COFD_PdfReader* reader = found->second;
  // A null entry is erased so that later loads stop at the lookup.
  if (!reader) {
    g_mapPdfReaders->erase(found);
    return 0;
  }
  // The page's position in the OFD document serves as the PDF page index, which relies on the
  // pages keeping the order BuildDocument added them in.
  const int index = document->GetPageIndexByID(static_cast<int>(page->GetID()));
  if (index < 0 || index >= document->GetPageCount()) return 0;
  return reader->ConvertPageContent(document, index, page);
}

#include "pdf/pdf_to_ofd.h"

#include <memory>

#include "base/ca_charset.h"
#include "convert_frame.h"
#include "convert_log.h"
#include "convert_qt.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "pdf/engine/pdf_engine.h"
#include "pdf/font_name_table.h"
#include "pdf/pdf_reader.h"

namespace {

// The engine's messages (poppler's warnings, "Incorrect password" ...) go
// to the conversion log, not to the caller's standard error; a damaged file
// can raise thousands, so a call logs the first of them and how many more
// there were.
constexpr int kMaxEngineMessages = 200;
int g_engineMessages = 0;

void TraceEngineMessage(const char* line) {
  if (++g_engineMessages <= kMaxEngineMessages) LogMessage(line ? line : "");
}

void LogConversion(const std::string& line) { LogMessage(line); }

// Counts the engine's messages of one call and notes those left out.
struct EngineMessageCount {
  EngineMessageCount() { g_engineMessages = 0; }
  ~EngineMessageCount() {
    if (g_engineMessages > kMaxEngineMessages)
      LogMessage("PDF engine: " + std::to_string(g_engineMessages - kMaxEngineMessages) + " more messages not logged");
    g_engineMessages = 0;
  }
};

// What the library sets up when it is loaded and undoes when it is
// unloaded: the PDF engine, the package's way to the PDF reader, the
// point-to-millimetre matrix and the readers' registry.
struct PdfLoadTimeSetup {
  PdfLoadTimeSetup() {
    g_pdfPointToMm = CCA_Matrix(0.35277778f, 0, 0, 0.35277778f, 0, 0);
    pdf_engine::InitLibrary(&TraceEngineMessage);
    PdfSetConversionLog(&LogConversion);
    OFD_SetPdfReaderFactory(&COFD_PdfReader::Create);
    PdfReaderRegistryCreate();
  }
  ~PdfLoadTimeSetup() {
    pdf_engine::DestroyLibrary();
    PdfReaderRegistryDestroy();
    CA_DestroyFontNameTable();
  }
};

PdfLoadTimeSetup g_pdfSetup;

CCA_WString Wide(const std::string& utf8) { return CA_UTF8ToWide(utf8.c_str()); }

}  // namespace

int ConvertPdfToPackage(const std::string& hostSource, const std::string& hostDestination) {
  std::unique_ptr<COFD_Package> package(new COFD_Package);
  const int code = package->LoadFile(Wide(hostSource).GetCStr(), nullptr, 0);
  if (code != 0) {
    LogMessage("Package load file fail, error code:" + std::to_string(code));
    return 0;
  }
  std::unique_ptr<COFD_Document> document(package->LoadDocument(0, -1));
  if (!document) {
    LogMessage("Package load document fail,pDocument == NULL");
    return 0;
  }
  for (int i = 0; i < document->GetPageCount(); ++i) {
    std::unique_ptr<COFD_Page> page(document->LoadPage(i));
    if (page) page->LoadContent();
  }
  document->Save();
  package->SaveOfdXml();
  const int written = package->SaveAs(Wide(hostDestination).GetCStr());
  document.reset();
  package.reset();
  return written;
}

bool PdfToOfdLocked(const char* srcPdfPath, const char* destOfdPath) {
  LogMessage("PdftoOfd begin");
  InitConverterEnvironment();
  ConverterContext context;
  EngineMessageCount messages;
  LogMessage(std::string("srcPdfPath is ") + (srcPdfPath ? srcPdfPath : ""));
  LogMessage(std::string("destOfdPath is ") + (destOfdPath ? destOfdPath : ""));
  return ConvertPdfToPackage(HostPathOfArgument(srcPdfPath), HostPathOfArgument(destOfdPath)) != 0;
}

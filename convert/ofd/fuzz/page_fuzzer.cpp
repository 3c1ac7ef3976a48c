// Loads untrusted page content and resource files, writes the page back and
// loads it again. The input is split at "\n--\n" into Content.xml,
// PublicRes.xml, DocumentRes.xml and a template page's Content.xml of a
// package built here, so mutations reach the page readers directly. After
// one write the content must be stable: writing it again after a reload
// gives the same XML.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_xml_module.h"
#include "base/cca_zip_module.h"
#include "fuzz_package.h"
#include "ofd/cofd_content_writer.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_text_object.h"

namespace {

const char kOfd[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.1\">"
    "<ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>";
const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\">"
    "<ofd:CommonData><ofd:MaxUnitID>100</ofd:MaxUnitID><ofd:PublicRes>PublicRes.xml</ofd:PublicRes>"
    "<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>"
    "<ofd:TemplatePage ID=\"1\" BaseLoc=\"Tpls/Tpl_0/Content.xml\"/></ofd:CommonData>"
    "<ofd:Pages><ofd:Page ID=\"2\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages></ofd:Document>";

const char* const kNames[] = {"Doc_0/Pages/Page_0/Content.xml", "Doc_0/PublicRes.xml", "Doc_0/DocumentRes.xml",
                              "Doc_0/Tpls/Tpl_0/Content.xml",   "OFD.xml",             "Doc_0/Document.xml"};

std::string Written(COFD_Page* page) {
  COFD_ContentWriter writer;
  std::unique_ptr<ICA_XMLDoc> doc(CCA_Context::Get()->GetXmlModule()->CreateDoc());
  doc->SetRoot(writer.WriteContent(page));
  std::unique_ptr<ICA_StreamReader> r(CA_XmlDocToMemoryStream(doc.get()));
  return r ? std::string(reinterpret_cast<const char*>(r->GetBuffer()), static_cast<size_t>(r->GetSize())) : "";
}

// Loads page 0 of the zip, walks it, rewrites its content and returns the
// saved package (empty when it does not load), with the written content.
std::string RoundTrip(const std::string& zip, std::string* written) {
  COFD_Package package;
  if (package.Open(FuzzReader(zip), 1) != 0) return "";
  std::unique_ptr<COFD_Document> doc(package.LoadDocument(0, -1));
  if (!doc) return "";
  std::unique_ptr<COFD_Page> page(doc->LoadPage(0));
  if (!page || !page->LoadContent()) return "";
  for (int l = 0; l < page->GetLayerCount(); ++l) {
    COFD_Layer* layer = page->GetLayer(l);
    for (int i = 0; i < layer->GetObjectCount(); ++i) {
      std::unique_ptr<COFD_PageObject> clone(layer->GetObjectAt(i)->Clone());
    }
  }
  page->GetDisplayMatrix(0, 0, 100, 100, page->GetRotate());
  *written = Written(page.get());
  page->SetContentModified();
  page->Save();
  doc->Save();
  return FuzzSaved(package);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string parts[6];
  FuzzSplit(text, parts, 4);
  parts[4] = kOfd;
  parts[5] = kDocument;
  CCA_Context::Create();
  {
    std::string first, second, third;
    const std::string saved = RoundTrip(FuzzZip(kNames, parts, 6), &first);
    if (!saved.empty()) {
      const std::string again = RoundTrip(saved, &second);
      if (again.empty()) std::abort();  // a saved package must load again
      if (RoundTrip(again, &third).empty() || second != third) std::abort();
    }
  }
  CCA_Context::Destroy();
  return 0;
}

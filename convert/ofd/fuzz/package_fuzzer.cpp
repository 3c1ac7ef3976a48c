// Opens untrusted packages and walks what a document loads from them. The
// first byte picks the input form: 0 takes the rest as a zip file; any
// other value splits the rest at "\n--\n" into OFD.xml, Document.xml and
// PublicRes.xml of a package built here, so mutations reach the XML
// readers without having to keep a zip valid. The package is then saved
// and must open again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "base/cca_zip_module.h"
#include "ofd/cofd_dest.h"
#include "ofd/cofd_doc_info.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_outlines.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_vpreferences.h"

namespace {

std::string BuildZip(const std::string& text) {
  static const char* const kNames[] = {"OFD.xml", "Doc_0/Document.xml", "Doc_0/PublicRes.xml"};
  CCA_ZipModule* zips = CCA_Context::Get()->GetZipModule();
  std::unique_ptr<ICA_Zip> zip(zips->CreateZip());
  size_t start = 0;
  for (const char* name : kNames) {
    size_t end = text.find("\n--\n", start);
    const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    ICA_ZipEntry* entry = zips->CreateZipEntry();
    entry->SetName(name);
    entry->SetCompressMethod(0);
    std::unique_ptr<ICA_StreamReader> r(CA_CreateMemoryStreamReader(
        reinterpret_cast<const uint8_t*>(part.data()), static_cast<int>(part.size()), false));
    entry->SetData(r.get());
    zip->AddEntry(name, entry);
    if (end == std::string::npos) break;
    start = end + 4;
  }
  std::unique_ptr<ICA_StreamWriter> w(CA_CreateMemoryStreamWriter());
  std::unique_ptr<ICA_ZipCreator> creator(zips->CreateZipCreator(w.get()));
  creator->WriteZip(zip.get());
  creator->Finish();
  return std::string(reinterpret_cast<const char*>(w->GetBuffer()), static_cast<size_t>(w->GetSize()));
}

void WalkOutlines(COFD_Outlines* node, int depth) {
  if (!node || depth > 20) return;
  for (int i = 0; i < node->GetCount() && i < 50; ++i) WalkOutlines(node->GetChild(i), depth + 1);
}

void Exercise(COFD_Package& package) {
  for (int i = 0; i < package.GetDocBodyCount() && i < 4; ++i) {
    COFD_Document doc;
    if (doc.LoadDocument(&package, package.GetDocBody(i), -1) != 0) continue;
    for (int p = 0; p < doc.GetPageCount() && p < 50; ++p) doc.GetPagePath(doc.GetPageNode(p));
    if (COFD_DocInfo* info = doc.GetDocInfo()) info->SetCustomData(u"fuzz", u"1");
    WalkOutlines(doc.LoadOutlines(), 0);
    if (COFD_Bookmarks* marks = doc.GetBookmarks())
      for (int b = 0; b < marks->GetCount(); ++b) marks->GetDest(b)->m_modified = true;
    doc.GetOrCreateVPreferences()->SetZoom(1.5f);
    if (doc.GetPageCount() < 200) doc.AddPage();
    doc.GetResourceFile(0);
    doc.Save();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  CCA_Context::Create();
  {
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string bytes = data[0] == 0 ? rest : BuildZip(rest);
    auto* copy = static_cast<uint8_t*>(CA_Alloc(bytes.size() ? bytes.size() : 1));
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    COFD_Package package;
    if (package.Open(CA_CreateMemoryStreamReader(copy, static_cast<int>(bytes.size()), true), 1) == OFD_OK) {
      Exercise(package);
      std::unique_ptr<ICA_StreamWriter> out(CA_CreateMemoryStreamWriter());
      if (package.SaveToStream(out.get())) {
        const int n = out->GetSize();
        uint8_t* image = out->DetachBuffer();
        COFD_Package again;
        // What we wrote must open again as a package.
        if (again.Open(CA_CreateMemoryStreamReader(image, n, true), 1) != OFD_OK) abort();
      }
    }
  }
  CCA_Context::Destroy();
  return 0;
}

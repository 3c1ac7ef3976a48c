// Helpers of the page tests: a package with one document built from page
// XML, saved to memory and opened again.
#pragma once

#include <memory>
#include <string>

#include "ofd/cofd_document.h"
#include "ofd/cofd_page.h"
#include "ofd_package_util.h"

namespace ofdtest {

inline std::string PageXml(const std::string& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ofd:Page xmlns:ofd=\"") + kNs + "\">" + body +
         "</ofd:Page>";
}

inline std::string ResXml(const std::string& body, const std::string& baseLoc = "Res") {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ofd:Res xmlns:ofd=\"") + kNs + "\" BaseLoc=\"" +
         baseLoc + "\">" + body + "</ofd:Res>";
}

// The files of a package whose document has the common data and pages
// (page k at Pages/Page_k/Content.xml with ID 100 + k), further Document.xml
// children after Pages, and extra files.
inline Files PageFiles(const std::string& common, const std::vector<std::string>& pages, const Files& extra = {},
                       const std::string& documentExtra = "") {
  std::string list;
  Files files;
  for (size_t k = 0; k < pages.size(); ++k) {
    const std::string path = "Pages/Page_" + std::to_string(k) + "/Content.xml";
    list += "<ofd:Page ID=\"" + std::to_string(100 + k) + "\" BaseLoc=\"" + path + "\"/>";
    files.push_back({"Doc_0/" + path, PageXml(pages[k])});
  }
  files.push_back({"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml"))});
  files.push_back({"Doc_0/Document.xml", DocumentXml("<ofd:CommonData><ofd:MaxUnitID>10</ofd:MaxUnitID>" + common +
                                                     "</ofd:CommonData><ofd:Pages>" + list + "</ofd:Pages>" +
                                                     documentExtra)});
  for (const auto& f : extra) files.push_back(f);
  return files;
}

class PageFixture : public PackageTest {
 protected:
  void TearDown() override {
    page_.reset();
    doc_.reset();
    package_.reset();
    PackageTest::TearDown();
  }
  // A package whose document has the common data and pages (page k at
  // Pages/Page_k/Content.xml with ID 100 + k), plus extra files.
  void Open(const std::string& common, const std::vector<std::string>& pages, const Files& extra = {}) {
    OpenBytes(MakeZip(PageFiles(common, pages, extra)));
  }
  void OpenBytes(const std::string& zip) {
    page_.reset();
    doc_.reset();
    package_.reset(new COFD_Package());
    ASSERT_EQ(0, package_->Open(MemoryReader(zip), 1));
    doc_.reset(package_->LoadDocument(0, -1));
    ASSERT_NE(nullptr, doc_);
  }
  // Page index loaded with its content.
  COFD_Page* Load(int index) {
    page_.reset(doc_->LoadPage(index));
    if (page_) page_->LoadContent();
    return page_.get();
  }
  // Saves page, document and package, and opens the result again.
  void SaveAndReopen() {
    if (page_) page_->Save();
    doc_->Save();
    std::unique_ptr<ICA_StreamWriter> w(CA_CreateMemoryStreamWriter());
    ASSERT_EQ(1, package_->SaveToStream(w.get()));
    const std::string zip(reinterpret_cast<const char*>(w->GetBuffer()), static_cast<size_t>(w->GetSize()));
    OpenBytes(zip);
  }
  std::unique_ptr<COFD_Package> package_;
  std::unique_ptr<COFD_Document> doc_;
  std::unique_ptr<COFD_Page> page_;
};

}  // namespace ofdtest

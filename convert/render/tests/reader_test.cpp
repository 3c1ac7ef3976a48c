// The reader framework over package files, and seal pictures held as OFD
// drawn through the page renderer.
#include <memory>
#include <string>

#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "ofd/cofd_resource.h"
#include "render/crf_reader.h"
#include "../../ofd/tests/ofd_page_util.h"

namespace {

using namespace ofdtest;

// Fills x 0 to 10 of a page 20 wide and 10 high, with no stroke, so the right half keeps the page
// background. The tests render it 40 pixels wide, 2 pixels per unit: pixel (10, 10) is page point
// (5, 5) and red, pixel (30, 10) is (15, 5) and white.
const char* kRedLeftHalf =
    "<ofd:Area><ofd:PhysicalBox>0 0 20 10</ofd:PhysicalBox></ofd:Area><ofd:Content><ofd:Layer ID=\"11\">"
    "<ofd:PathObject ID=\"20\" Boundary=\"0 0 10 10\" Fill=\"true\" Stroke=\"false\">"
    "<ofd:FillColor Value=\"255 0 0\"/><ofd:AbbreviatedData>M 0 0 L 10 0 L 10 10 L 0 10 C</ofd:AbbreviatedData>"
    "</ofd:PathObject></ofd:Layer></ofd:Content>";

// A package of pages (page k holds pages[k]) with the common PhysicalBox.
std::string Package(const std::string& box, const std::vector<std::string>& pages, const std::string& docExtra = "",
                    const Files& extra = {}) {
  // PageFiles takes extra before docExtra, the reverse of this function's order. The box becomes
  // the document-wide area; kRedLeftHalf also carries an Area of its own, so its callers pass the
  // same 20 by 10 box.
  return MakeZip(PageFiles("<ofd:PageArea><ofd:PhysicalBox>" + box + "</ofd:PhysicalBox></ofd:PageArea>", pages,
                           extra, docExtra));
}

// Files are written first, StartApp then swaps the context for the application's, and TearDown
// releases the application before the base fixture cleans up.
class Reader : public PackageTest {
 protected:
  // Writes the package, then hands the context over to the reader
  // application (which makes its own).
  std::string Write(const std::string& name, const std::string& zip) {
    WriteFile(Path(name), zip);
    return Path(name);
  }
  void StartApp() {
    // The fixture's context has to go before Create, which sets up another one. The ASSERT below
    // leaves only this helper, not the calling test.
    CCA_Context::Destroy();
    CRF_App::Create(u"C:\\kit\\bin");
    ASSERT_NE(nullptr, CRF_App::Get());
  }
  void TearDown() override {
    // Also runs when no application exists, as in the seal picture test, which never starts one,
    // and in the test that has already released it.
    CRF_App::Release();
    PackageTest::TearDown();
  }
};

TEST_F(Reader, OpenCloseAndPageSize) {
  const std::string path = Write("a.ofd", Package("0 0 210 297", {"<ofd:Content/>", "<ofd:Content/>"}));
  StartApp();
  CRF_App* app = CRF_App::Get();
  // Backslashes in the folder given to Create come back as forward slashes.
  EXPECT_EQ(u"C:/kit/bin", std::u16string(app->GetFolder().GetCStr()));
  // Empty, null and missing paths each give null and leave the document count at 0. The cast on
  // nullptr selects the narrow-character overload.
  EXPECT_EQ(nullptr, app->OpenDocument(u""));
  EXPECT_EQ(nullptr, app->OpenDocument(static_cast<const char*>(nullptr)));
  EXPECT_EQ(nullptr, app->OpenDocument((path + ".missing").c_str()));
  EXPECT_EQ(0, app->GetDocumentCount());

  // Opening one path twice counts as two documents, and closing the first must leave the second
  // able to render.
  CRF_Document* first = app->OpenDocument(path.c_str());
  CRF_Document* second = app->OpenDocument(path.c_str());
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(2, app->GetDocumentCount());
  EXPECT_EQ(2, first->GetPageCount());
  EXPECT_EQ(1, app->CloseDocument(first));
  EXPECT_EQ(1, app->GetDocumentCount());

  // Starts at a wrong value to show that the call overwrites it. The height follows the page's
  // proportions: 1000 * 297 / 210 = 1414.3, giving 1414.
  int height = 5;
  std::unique_ptr<CCA_Dib> dib(RenderPageToBitmap(second, 1, 1000, &height));
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(1414, height);
  EXPECT_EQ(1000, dib->GetWidth());
  EXPECT_EQ(1414, dib->GetHeight());
  EXPECT_EQ(0xFFFFFFFFu, dib->GetPixel(500, 700));
  // Page indexes start at 0, so 2 is just past the end of two pages. A zero width and a null
  // document are refused with null as well.
  EXPECT_EQ(nullptr, RenderPageToBitmap(second, 2, 1000, &height));
  EXPECT_EQ(nullptr, RenderPageToBitmap(second, 0, 0, &height));
  EXPECT_EQ(nullptr, RenderPageToBitmap(nullptr, 0, 100, &height));
  // Releasing a rendered page and an index that does not exist must both simply return.
  second->ReleasePage(1);
  second->ReleasePage(7);
  EXPECT_EQ(0, app->CloseDocument(nullptr));
}

TEST_F(Reader, CreateTwiceReleaseOnce) {
  StartApp();
  CRF_App* app = CRF_App::Get();
  // A second Create keeps the existing instance and adds no reference, so one Release ends both
  // the application and its context.
  CRF_App::Create(u"/other");
  EXPECT_EQ(app, CRF_App::Get());
  CRF_App::Release();
  EXPECT_EQ(nullptr, CRF_App::Get());
  EXPECT_EQ(nullptr, CCA_Context::Get());
}

TEST_F(Reader, PageContentIsDrawn) {
  const std::string path = Write("b.ofd", Package("0 0 20 10", {kRedLeftHalf}));
  StartApp();
  CRF_Document* doc = CRF_App::Get()->OpenDocument(path.c_str());
  ASSERT_NE(nullptr, doc);
  // Preparing a page ahead of drawing must not change the result; the other tests render without
  // this call.
  PreparePageForRender(doc, 0);
  int height = 0;
  std::unique_ptr<CCA_Dib> dib(RenderPageToBitmap(doc, 0, 40, &height));
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(20, height);
  EXPECT_EQ(0xFFFF0000u, dib->GetPixel(10, 10));
  EXPECT_EQ(0xFFFFFFFFu, dib->GetPixel(30, 10));
}

TEST_F(Reader, OfdSealPictureIsDrawn) {
  const std::string zip = Package("0 0 20 10", {kRedLeftHalf});
  // Draws straight from the bytes in memory under the fixture's own context, without an
  // application. Here the caller gives both width and height, and the masks below leave alpha out
  // of the comparison.
  std::unique_ptr<CCA_Dib> dib(COFD_MultiMedia::RenderOfdPicture(reinterpret_cast<const uint8_t*>(zip.data()),
                                                                 static_cast<int>(zip.size()), 40, 20));
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(0xFF0000u, dib->GetPixel(10, 10) & 0xFFFFFF);
  EXPECT_EQ(0xFFFFFFu, dib->GetPixel(30, 10) & 0xFFFFFF);
}

TEST_F(Reader, HighlightDrawnLastWithDarkenInsideItsBoundary) {
  const std::string ns = std::string(" xmlns:ofd=\"") + kNs + "\"";
  // The path covers 40 by 40 but the Appearance boundary is 20 by 5, so at 2 pixels per unit
  // yellow may reach only the first 10 rows.
  const std::string annots =
      "<ofd:PageAnnot" + ns + "><ofd:Annot Type=\"Highlight\"><ofd:Appearance Boundary=\"0 0 20 5\">"
      "<ofd:PathObject ID=\"50\" Boundary=\"0 0 40 40\" Fill=\"true\" Stroke=\"false\">"
      "<ofd:FillColor Value=\"255 255 0\"/><ofd:AbbreviatedData>M 0 0 L 40 0 L 40 40 L 0 40 C</ofd:AbbreviatedData>"
      "</ofd:PathObject></ofd:Appearance></ofd:Annot></ofd:PageAnnot>";
  // The FileLoc is relative to Doc_0, the folder of Annotations.xml, which is why the annotation
  // is stored under Doc_0/Pages/Page_0.
  const std::string path = Write(
      "h.ofd", Package("0 0 20 10", {kRedLeftHalf}, "<ofd:Annotations>Annotations.xml</ofd:Annotations>",
                       {{"Doc_0/Annotations.xml", "<ofd:Annotations" + ns +
                                                      "><ofd:Page PageID=\"100\"><ofd:FileLoc>Pages/Page_0/Annotation.xml"
                                                      "</ofd:FileLoc></ofd:Page></ofd:Annotations>"},
                        {"Doc_0/Pages/Page_0/Annotation.xml", annots}}));
  StartApp();
  CRF_Document* doc = CRF_App::Get()->OpenDocument(path.c_str());
  ASSERT_NE(nullptr, doc);
  int height = 0;
  std::unique_ptr<CCA_Dib> dib(RenderPageToBitmap(doc, 0, 40, &height));
  ASSERT_NE(nullptr, dib);
  // Darken takes the smaller value per channel: red (255, 0, 0) with yellow (255, 255, 0) gives
  // (255, 0, 0). Plain painting would leave yellow here.
  EXPECT_EQ(0xFF0000u, dib->GetPixel(10, 4) & 0xFFFFFF);    // darken keeps red over red
  EXPECT_EQ(0xFFFF00u, dib->GetPixel(30, 4) & 0xFFFFFF);    // yellow over white
  EXPECT_EQ(0xFFFFFFu, dib->GetPixel(30, 15) & 0xFFFFFF);   // outside the Boundary
  EXPECT_EQ(0xFF0000u, dib->GetPixel(10, 15) & 0xFFFFFF);
}

}  // namespace

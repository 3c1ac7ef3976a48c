// Renders page 1 of a package whose Content.xml and DocumentRes.xml come
// from the input (split at "\n--\n"), at 24 dpi through the reader
// framework's page rendering.
#include <cstdint>
#include <memory>
#include <string>

#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/raster/cca_device.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/fuzz/fuzz_package.h"
#include "render/crf_render_context.h"

namespace {

const char kOfd[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.1\">"
    "<ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody></ofd:OFD>";
const char kDocument[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ofd:Document xmlns:ofd=\"http://www.ofdspec.org/2016\">"
    "<ofd:CommonData><ofd:MaxUnitID>100</ofd:MaxUnitID><ofd:PageArea><ofd:PhysicalBox>0 0 210 297"
    "</ofd:PhysicalBox></ofd:PageArea><ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes></ofd:CommonData>"
    "<ofd:Pages><ofd:Page ID=\"2\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages></ofd:Document>";
// The order matches the slots of parts in LLVMFuzzerTestOneInput: slots 0 and 1 come from the
// input, 2 and 3 are the constants above. A name moved here must be moved there too.
const char* const kNames[] = {"Doc_0/Pages/Page_0/Content.xml", "Doc_0/DocumentRes.xml", "OFD.xml",
                              "Doc_0/Document.xml"};

void Render(const std::string& zip) {
  COFD_Package package;
  if (package.Open(FuzzReader(zip), 1) != 0) return;
  std::unique_ptr<COFD_Document> doc(package.LoadDocument(0, -1));
  if (!doc) return;
  // Locals are destroyed in reverse order, so the render and context go first, then the page, the
  // document and last the package each was loaded from.
  std::unique_ptr<COFD_Page> page(doc->LoadPage(0));
  if (!page) return;
  page->LoadContent();
  // 24 dpi; pages are capped so that a huge box costs no more than A3.
  double w = page->GetWidth() * 24 / 25.4, h = page->GetHeight() * 24 / 25.4;
  // Written as a negated test so that a NaN size also falls back to 280 by 280. The A4 box of
  // kDocument gives 198.4 by 280.6, which passes and is cut to 198 by 280 pixels.
  if (!(w >= 1 && h >= 1) || w > 400 || h > 400) w = h = 280;
  CCA_Dib dib;
  if (!dib.Create(static_cast<int>(w), static_cast<int>(h), 7)) return;
  dib.Clear(0xFFFFFFFF);
  CCA_Device device;
  device.Attach(&dib);
  const CCA_Matrix matrix = page->GetDisplayMatrix(0, 0, dib.GetWidth(), dib.GetHeight(), 0);
  CRF_RenderContext context;
  context.AppendPage(page.get(), &matrix, true);
  CRF_ProgressiveRender render(page.get());
  render.Start(&context, &device);
  // Continue does the drawing in steps and returns false when there is nothing left, hence the
  // empty body.
  while (render.Continue()) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs over 1 MiB are skipped before the zip is built.
  if (size > (1 << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string parts[4];
  FuzzSplit(text, parts, 2);
  parts[2] = kOfd;
  parts[3] = kDocument;
  // Render returns before Destroy runs, so its package, page and bitmap are gone while the context
  // still exists.
  CCA_Context::Create();
  Render(FuzzZip(kNames, parts, 4));
  CCA_Context::Destroy();
  return 0;
}

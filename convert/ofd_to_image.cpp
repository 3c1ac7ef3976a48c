// The export OfdtoImage: every page of an OFD package rendered into one
// image file per page, saved through Qt by the suffix asked for.
#include <w32/module.h>
#include <w32/types.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/ca_charset.h"
#include "base/cca_dib.h"
#include "base/cca_rect_f.h"
#include "convert_frame.h"
#include "convert_log.h"
#include "convert_qt.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_page.h"
#include "ofd_to_image.h"
#include "render/crf_reader.h"

namespace {

// The running program's folder (Windows form) from the platform loader.
CCA_WString ProgramFolder() {
  char buffer[4096] = {0};
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
  // A length equal to the buffer size means the path was cut off; it is then dropped, and the
  // folder comes out empty, as on failure.
  std::string path(buffer, length < sizeof(buffer) ? length : 0);
  const size_t cut = path.find_last_of("\\/");
  if (cut != std::string::npos) path.resize(cut);
  return CA_UTF8ToWide(path.c_str());
}

// A std::string must not be built from a null pointer, so null arguments become "".
std::string Text(const char* text) { return text ? text : ""; }

// Releases the reader application (and with it the call's context) on
// every return path.
struct AppScope {
  // Must be constructed before any CRF_App::Get() call in the export.
  AppScope() { CRF_App::Create(ProgramFolder().GetCStr()); }
  ~AppScope() { CRF_App::Release(); }
};

// Rounds to the nearest pixel: 210 mm at 300 dpi is 2480.3, so 2480; 297 mm at 75 dpi is 876.97,
// so 877.
int Pixels(double millimetres, float dpi) { return static_cast<int>(std::floor(millimetres * dpi / 25.4 + 0.5)); }

}  // namespace

// The caller must already hold the library-wide lock. A page that fails to render or save makes
// the result false, but the remaining pages are still exported.
bool OfdToImageLocked(const char* srcOfdPath, const char* destDir, const char* imageSuffix, int dpi) {
  InitConverterEnvironment();
  LogMessage("OfdtoImage begin");
  AppScope app;
  const std::string src = Text(srcOfdPath), dest = Text(destDir), suffix = Text(imageSuffix);
  LogMessage("srcOfd is " + src + ";destPath is " + dest + ";destImageSuffix is " + suffix);
  if (dpi < 75) {
    LogMessage("orginal dpi is " + std::to_string(dpi) + " ,set min 75 dpi");
    dpi = 75;
  }
  const std::string hostSrc = HostPathOfArgument(srcOfdPath);
  CRF_Document* document = hostSrc.empty() ? nullptr : CRF_App::Get()->OpenDocument(CA_UTF8ToWide(hostSrc.c_str()).GetCStr());
  if (!document) {
    LogMessage("pRFDocument is NULL");
    return false;
  }
  // A4 in millimetres, used for pages without a usable size unless the document's own page area
  // gives a better default.
  double defaultWidth = 210, defaultHeight = 297;
  COFD_CommonData* common = document->GetDocument()->GetCommonData();
  CCA_RectF box;
  if (common && common->GetPageAreaBox(0, &box) && box.Width() > 0 && box.Height() > 0) {
    defaultWidth = box.Width();
    defaultHeight = box.Height();
  }
  const float fdpi = static_cast<float>(dpi);
  const std::string prefix = dest + (!dest.empty() && dest.back() == '/' ? "" : "/");
  const std::string baseName = convert_qt::BaseName(hostSrc);
  const std::string hostDest = HostPathOfArgument(destDir);
  // Every page must render and save; a package without pages saves nothing.
  bool result = document->GetPageCount() > 0;
  for (int i = 0; i < document->GetPageCount(); ++i) {
    PreparePageForRender(document, i);
    CRF_Page* holder = document->GetPage(i);
    COFD_Page* page = holder ? holder->GetPage() : nullptr;
    double w = page ? page->GetWidth() : 0, h = page ? page->GetHeight() : 0;
    // Written as a negation so that a NaN size also falls back to the default, like a missing page
    // with its 0 by 0.
    if (!(w > 0 && h > 0)) {
      w = defaultWidth;
      h = defaultHeight;
    }
    const int width = Pixels(w, fdpi);
    // Not const, since RenderPageToBitmap takes its address and may change it; the save below
    // therefore asks the bitmap for its size.
    int height = Pixels(h, fdpi);
    std::unique_ptr<CCA_Dib> bitmap(RenderPageToBitmap(document, i, width, &height));
    if (bitmap) {
      // A folder that cannot be made is only logged here; the result depends on the save that
      // follows.
      if (!hostDest.empty() && !convert_qt::MakePath(hostDest)) LogMessage(dest + " mkpath false");
      // File numbers start at 1: page index 0 of "report" with suffix "png" is saved as
      // report_1.png.
      const std::string name = prefix + baseName + "_" + std::to_string(i + 1) + "." + suffix;
      // The resolution is passed in dots per metre: 300 / 0.0254 gives 11811 after truncation.
      const bool saved = convert_qt::SavePixels(bitmap->GetBuffer(), bitmap->GetWidth(), bitmap->GetHeight(),
                                                static_cast<int>(bitmap->GetPitch()),
                                                static_cast<int>(dpi / 0.0254), HostPathOfArgument(name.c_str()));
      if (!saved) {
        LogMessage(name + " pageImage save false");
        result = false;
      }
    } else {
      LogMessage("pageindex is " + std::to_string(i) + ",dib is NULL.");
      result = false;
    }
    // Runs for failed pages too, so loaded pages do not pile up over a long document.
    document->ReleasePage(i);
  }
  // Has to come before the return, where AppScope releases the application that opened the
  // document.
  CRF_App::Get()->CloseDocument(document);
  LogMessage("OfdtoImage end");
  return result;
}

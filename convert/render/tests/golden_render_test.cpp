// The fixture packages under testdata/render (page XML, zipped here) drawn
// at 96 dpi: colour probes at chosen points, and each page against its
// golden PNG in the package's golden/ folder. A render passes when at most
// 0.5% of pixels differ by more than 16 levels in any channel and the mean
// absolute difference is at most 1 level. CK_WRITE_GOLDENS=1 rewrites the
// goldens (look at them before committing).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "render/crf_reader.h"
#include "../../ofd/tests/ofd_page_util.h"

namespace {

using namespace ofdtest;
namespace fs = std::filesystem;

// 60 / 25.4 * 96 is 226.8, rounded up to whole pixels.
constexpr int kPageWidthPx = 227;  // 60 mm at 96 dpi

fs::path FixtureDir(const std::string& name) { return fs::path(CK_TESTDATA_DIR) / "render" / name; }

// The package's files, the goldens left out.
Files FixtureFiles(const std::string& name) {
  // The relative path is taken with forward slashes on every platform, so it serves both as the
  // zip entry name and for the prefix test; rfind from position 0 matches only at the start.
  Files files;
  const fs::path root = FixtureDir(name);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), root).generic_string();
    if (rel.rfind("golden/", 0) == 0) continue;
    files.push_back({rel, ReadFile(entry.path().string())});
  }
  return files;
}

// Callers use shifts 16, 8 and 0 for red, green and blue; alpha is not compared.
int Channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }

// The defaults are the worst values, so pictures of different sizes, for which Compare returns
// early, fail both limits.
struct Difference {
  double farShare = 1;  // pixels more than 16 levels apart in some channel
  double meanAbs = 255;
};

Difference Compare(const CCA_Dib& a, const CCA_Dib& b) {
  Difference d;
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return d;
  // A pixel counts once in far, by its worst channel, and a gap of exactly 16 does not count. The
  // sum takes all three channels, hence the division by 3 * n. With 60 of 10000 pixels off by 20
  // in one channel, farShare is 0.006, above the 0.005 limit, while meanAbs is only 0.04; a faint
  // shift of the whole page is caught by the mean instead.
  long far = 0;
  double sum = 0;
  for (int y = 0; y < a.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth(); ++x) {
      const uint32_t p = a.GetPixel(x, y), q = b.GetPixel(x, y);
      int worst = 0;
      for (int shift : {16, 8, 0}) {
        const int c = std::abs(Channel(p, shift) - Channel(q, shift));
        worst = std::max(worst, c);
        sum += c;
      }
      far += worst > 16;
    }
  const double n = static_cast<double>(a.GetWidth()) * a.GetHeight();
  d.farShare = far / n;
  d.meanAbs = sum / (3 * n);
  return d;
}

// Runs each test with CRF_App in place of the plain context: the context is destroyed before
// CRF_App is created, and CRF_App is released before the base class cleans up.
class GoldenRender : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    CCA_Context::Destroy();
    CRF_App::Create(u"C:\\kit\\bin");
  }
  void TearDown() override {
    CRF_App::Release();
    PackageTest::TearDown();
  }
  // Every page of the fixture at 96 dpi, or an empty list.
  std::vector<std::unique_ptr<CCA_Dib>> RenderFixture(const std::string& name) {
    // The bitmaps are owned by this list and outlive the document, which is closed before
    // returning. An entry may be null, so the tests check each page before reading it.
    std::vector<std::unique_ptr<CCA_Dib>> pages;
    const std::string path = Path(name + ".ofd");
    WriteFile(path, MakeZip(FixtureFiles(name)));
    CRF_Document* doc = CRF_App::Get()->OpenDocument(path.c_str());
    if (!doc) return pages;
    for (int i = 0; i < doc->GetPageCount(); ++i) {
      int height = 0;
      pages.emplace_back(RenderPageToBitmap(doc, i, kPageWidthPx, &height));
    }
    CRF_App::Get()->CloseDocument(doc);
    return pages;
  }
};

// Goldens are read and written by Qt, losslessly (the project's PNG
// encoder reduces colours).
QImage View(const CCA_Dib& dib) {
  // QImage does not copy a buffer it is given, so the view must not outlive dib. The RGB32 format
  // ignores the alpha byte.
  return QImage(dib.GetBuffer(), dib.GetWidth(), dib.GetHeight(), static_cast<int>(dib.GetPitch()),
                QImage::Format_RGB32);
}

bool WritePng(const CCA_Dib& dib, const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  return View(dib).save(QString::fromStdString(path), "PNG");
}

std::unique_ptr<CCA_Dib> ReadPng(const std::string& path) {
  // A missing or unreadable file gives a null image, which stays null through the conversion, so
  // one test afterwards covers both steps.
  const QImage image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return nullptr;
  std::unique_ptr<CCA_Dib> dib(new CCA_Dib());
  if (!dib->Create(image.width(), image.height(), 7)) return nullptr;
  // Copied row by row because the two pictures may pad their rows differently; a pixel takes 4
  // bytes in both.
  for (int y = 0; y < image.height(); ++y)
    std::copy_n(image.constScanLine(y), image.width() * 4, dib->GetScanline(y));
  return dib;
}

TEST_F(GoldenRender, PagesMatchTheirGoldens) {
  // The presence of the variable is what counts, so even the value 0 turns writing on.
  const bool write = std::getenv("CK_WRITE_GOLDENS") != nullptr;
  for (const char* name : {"shapes", "text"}) {
    auto pages = RenderFixture(name);
    ASSERT_FALSE(pages.empty()) << name;
    for (size_t i = 0; i < pages.size(); ++i) {
      SCOPED_TRACE(std::string(name) + " page " + std::to_string(i + 1));
      ASSERT_NE(nullptr, pages[i]);
      const std::string golden = (FixtureDir(name) / "golden" / ("page_" + std::to_string(i + 1) + ".png")).string();
      if (write) ASSERT_TRUE(WritePng(*pages[i], golden));
      // After a write the file is read back and compared too, so a golden that does not survive
      // saving fails at once.
      auto expected = ReadPng(golden);
      ASSERT_NE(nullptr, expected) << golden;
      const Difference d = Compare(*pages[i], *expected);
      EXPECT_LE(d.farShare, 0.005);
      EXPECT_LE(d.meanAbs, 1.0);
    }
  }
}

// Colour probes in millimetres on the fixture pages.
TEST_F(GoldenRender, ColourProbes) {
  // Zero can serve as the marker because the real colours in the table all have alpha 0xFF.
  constexpr uint32_t kAny = 0;  // painted: not white
  struct Probe {
    const char* fixture;
    int page;
    double x, y;  // mm
    uint32_t colour;
    const char* what;
  } probes[] = {
      {"shapes", 0, 7, 7, 0xFFFF0000u, "red square"},
      {"shapes", 0, 30, 22, 0xFF8080FFu, "blue at Alpha 128 over white"},
      {"shapes", 0, 20, 15, 0xFF7F0080u, "blue at Alpha 128 over red"},
      {"shapes", 0, 47, 12, 0xFFFFFFFFu, "inside the dashed frame"},
      {"shapes", 0, 10, 32, 0xFFFFA000u, "first area of the clip"},
      {"shapes", 0, 25, 32, 0xFFFFFFFFu, "between the clip's areas"},
      {"shapes", 0, 40, 32, 0xFFFFA000u, "second area of the clip"},
      {"shapes", 1, 3, 7, 0xFFFF0000u, "axial extended before its start"},
      {"shapes", 1, 27, 7, 0xFF0000FFu, "axial extended after its end"},
      {"shapes", 1, 14, 26, 0xFFFF0000u, "radial centre"},
      {"shapes", 1, 45, 15, 0xFF800080u, "pattern cell"},
      {"shapes", 1, 31, 15, kAny, "Gouraud near its red corner"},
      {"text", 0, 20, 35, kAny, "text filled with a shading"},
  };
  std::string loaded;
  std::vector<std::unique_ptr<CCA_Dib>> pages;
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::string(p.fixture) + ": " + p.what);
    // The probes are grouped by fixture, so each package is rendered once. Mixing the rows would
    // still work, but render again at every change.
    if (loaded != p.fixture) {
      pages = RenderFixture(p.fixture);
      loaded = p.fixture;
    }
    ASSERT_LT(static_cast<size_t>(p.page), pages.size());
    ASSERT_NE(nullptr, pages[p.page]);
    // 227 / 60 is about 3.78 pixels per millimetre, so the probe at 7 mm reads pixel 26 (26.48 cut
    // down).
    const double scale = kPageWidthPx / 60.0;
    const uint32_t got = pages[p.page]->GetPixel(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
    if (p.colour == kAny) {
      EXPECT_NE(0xFFFFFFFFu, got);
      continue;
    }
    // The margin of 6 levels leaves room for rounding in the blend: blue at alpha 128 over white
    // leaves 127 in red, while the table says 128.
    for (int shift : {16, 8, 0})
      EXPECT_NEAR(Channel(p.colour, shift), Channel(got, shift), 6) << std::hex << got;
  }
}

}  // namespace

// ImagetoOfd through dlopen of the built library, as the OFD save wrapper
// calls it: new packages, added pages, the ratio and resolution rules, the
// refusals that leave the destination as it was, and concurrent calls.
#include <sys/stat.h>

#include <regex>
#include <sstream>
#include <thread>

#include <ck_test/dynamic_exports.h>
#include <w32/module.h>

#include "convert_test_util.h"

namespace {

using namespace convert_test;

// Entries of a package whose path holds `part`, in zip order.
std::vector<std::string> EntriesWith(const std::string& package, const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& name : ZipEntries(package))
    if (name.find(part) != std::string::npos) out.push_back(name);
  return out;
}

// The text of the first element `name` in an XML text.
std::string ElementText(const std::string& xml, const std::string& name) {
  std::smatch m;
  const std::regex re("<(?:ofd:)?" + name + "(?: [^>]*)?>([^<]*)</(?:ofd:)?" + name + ">");
  return std::regex_search(xml, m, re) ? m[1].str() : std::string();
}

// The page's PhysicalBox numbers, "w h" from "0 0 w h".
std::string PageSize(const std::string& package, int pageIndex) {
  const std::vector<std::string> pages = EntriesWith(package, "Content.xml");
  if (pageIndex >= static_cast<int>(pages.size())) return "no page";
  std::string box = ElementText(ZipEntry(package, pages[pageIndex]), "PhysicalBox");
  std::istringstream in(box);
  double x0, y0, w, h;
  if (!(in >> x0 >> y0 >> w >> h)) return "bad box: " + box;
  std::ostringstream out;
  out << w << " " << h;
  return out.str();
}

// The image files stored in the package, extracted to the work folder.
std::vector<std::string> StoredImages(const std::string& package, const std::string& folder) {
  std::vector<std::string> out;
  int n = 0;
  for (const std::string& entry : EntriesWith(package, "/image")) {
    const std::string path = folder + "/stored" + std::to_string(n++) + entry.substr(entry.rfind('.'));
    WriteAll(path, ZipEntry(package, entry));
    out.push_back(path);
  }
  return out;
}

class ImagetoOfdTest : public ExportTest {
 protected:
  // A 300 dpi A4 scan, made once per test.
  std::string A4Jpeg() {
    const std::string path = work_ + "/scan.jpg";
    if (!ck_test::PathExists(path)) {
      EXPECT_TRUE(MakeImage(path, 2480, 3508, 300));
    }
    return path;
  }
};

TEST_F(ImagetoOfdTest, NewPackageFromA4ScanKeepsTheImageBytes) {
  const std::string src = A4Jpeg();
  const std::string dest = work_ + "/out.ofd";
  ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 100.0f));
  EXPECT_EQ(PageSize(dest, 0), "210 297");
  const std::vector<std::string> images = StoredImages(dest, work_);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(ReadAll(images[0]), ReadAll(src));
  EXPECT_TRUE(TempEmpty());
  EXPECT_EQ(ExternalChecks(dest), "");
  const std::string ofdXml = ZipEntry(dest, "OFD.xml");
  EXPECT_TRUE(std::regex_search(ElementText(ofdXml, "DocID"), std::regex("^[0-9a-f]{32}$"))) << ofdXml;
  EXPECT_TRUE(std::regex_search(ElementText(ofdXml, "CreationDate"), std::regex("^\\d{4}-\\d{2}-\\d{2}$")));
  EXPECT_EQ(ElementText(ofdXml, "ModDate"), "");
}

TEST_F(ImagetoOfdTest, SecondCallAddsAPageAndKeepsTheDocID) {
  const std::string src = A4Jpeg();
  const std::string dest = work_ + "/two.ofd";
  ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 100.0f));
  const std::string docID = ElementText(ZipEntry(dest, "OFD.xml"), "DocID");
  ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 100.0f));
  const std::string ofdXml = ZipEntry(dest, "OFD.xml");
  EXPECT_EQ(ElementText(ofdXml, "DocID"), docID);
  EXPECT_NE(ElementText(ofdXml, "ModDate"), "");
  EXPECT_NE(ElementText(ofdXml, "CreationDate"), "");
  EXPECT_EQ(EntriesWith(dest, "Content.xml").size(), 2u);
  EXPECT_EQ(PageSize(dest, 1), "210 297");
  const std::vector<std::string> images = EntriesWith(dest, "/image");
  ASSERT_EQ(images.size(), 2u);
  EXPECT_NE(images[0], images[1]);
  EXPECT_EQ(ExternalChecks(dest), "");
}

TEST_F(ImagetoOfdTest, PackageWithoutDocInfoGetsOneBeforeDocRoot) {
  const std::string src = A4Jpeg();
  const std::string dest = work_ + "/bare.ofd";
  ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 100.0f));
  // Rewrite OFD.xml without its DocInfo.
  const char* script =
      "import re, sys, zipfile\n"
      "src = zipfile.ZipFile(sys.argv[1]); items = [(i, src.read(i.filename)) for i in src.infolist()]; src.close()\n"
      "out = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
      "for info, data in items:\n"
      "    if info.filename == 'OFD.xml':\n"
      "        data = re.sub(rb'<ofd:DocInfo>.*?</ofd:DocInfo>', b'', data, flags=re.S)\n"
      "    out.writestr(info.filename, data)\n"
      "out.close()\n";
  ASSERT_EQ(Shell("/usr/bin/python3 -c " + Quote(script) + " " + Quote(dest)).status, 0);
  ASSERT_EQ(ElementText(ZipEntry(dest, "OFD.xml"), "DocID"), "");
  ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 100.0f));
  const std::string ofdXml = ZipEntry(dest, "OFD.xml");
  EXPECT_LT(ofdXml.find("DocInfo>"), ofdXml.find("DocRoot>"));
  EXPECT_TRUE(std::regex_search(ElementText(ofdXml, "DocID"), std::regex("^[0-9a-f]{32}$"))) << ofdXml;
  EXPECT_NE(ElementText(ofdXml, "ModDate"), "");
  EXPECT_EQ(ExternalChecks(dest), "");
}

// The ratio: what is stored, and whether the normalisation is logged.
struct RatioCase {
  float ratio;
  const char* stored;  // width height dpi of the stored image
  bool logsHundred;
};

void PrintTo(const RatioCase& c, std::ostream* out) { *out << "ratio " << c.ratio; }

class RatioTest : public ImagetoOfdTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(RatioTest, StoresTheResampledCopyOnAnA4Page) {
  const RatioCase& c = GetParam();
  const std::string src = A4Jpeg();
  const std::string dest = work_ + "/ratio.ofd";
  ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), c.ratio));
  EXPECT_EQ(PageSize(dest, 0), "210 297");
  const std::vector<std::string> images = StoredImages(dest, work_);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(ImageFacts(images[0]), c.stored);
  EXPECT_EQ(LogText().find("fCompressionRatio is 100\r\r\n\r\n") != std::string::npos, c.logsHundred);
  EXPECT_TRUE(TempEmpty());
  EXPECT_EQ(ExternalChecks(dest), "");
}

INSTANTIATE_TEST_SUITE_P(Ratios, RatioTest,
                         ::testing::Values(RatioCase{100.0f, "2480 3508 300", true},
                                           RatioCase{50.0f, "1240 1754 150", false},
                                           RatioCase{0.0f, "2480 3508 300", true},
                                           RatioCase{250.0f, "2480 3508 300", true},
                                           RatioCase{10.0f, "620 877 75", false},
                                           RatioCase{-20.0f, "620 877 75", false}));

TEST_F(ImagetoOfdTest, ImageWithoutResolutionCountsAsNinetySixDpi) {
  const std::string src = work_ + "/wide.png";
  ASSERT_TRUE(MakeImage(src, 960, 480, 0));
  const std::string dest = work_ + "/wide.ofd";
  ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 100.0f));
  EXPECT_EQ(PageSize(dest, 0), "254 127");
  const std::vector<std::string> images = EntriesWith(dest, "/image");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].substr(images[0].size() - 4), ".png");
  EXPECT_EQ(ExternalChecks(dest), "");
}

// Writes an image with Pillow: the script's lines see sys and Image, and
// the path as sys.argv[1].
bool Pillow(const std::string& path, const std::string& lines) {
  return Shell("/usr/bin/python3 -c " + Quote("from PIL import Image\nimport sys\n" + lines) + " " + Quote(path))
             .status == 0;
}

TEST_F(ImagetoOfdTest, ResampledBilevelTiffKeepsItsGroup4Coding) {
  // A 300 dpi A4 scan in 1 bit, G4: a few kilobytes. Resampled to 150 and
  // 75 dpi it stays 1 bit and G4, smaller than the source.
  const std::string src = work_ + "/scan.tif";
  ASSERT_TRUE(Pillow(src, "im = Image.new('1', (2480, 3508), 1)\n"
                          "from PIL import ImageDraw\n"
                          "d = ImageDraw.Draw(im)\n"
                          "for y in range(200, 3300, 60): d.line((200, y, 2280, y), fill=0, width=3)\n"
                          "im.save(sys.argv[1], compression='group4', dpi=(300, 300))\n"));
  const size_t sourceSize = ReadAll(src).size();
  for (float ratio : {50.0f, 25.0f}) {
    SCOPED_TRACE(ratio);
    const std::string dest = work_ + "/scan" + std::to_string(static_cast<int>(ratio)) + ".ofd";
    ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), ratio));
    EXPECT_EQ(PageSize(dest, 0), "210 297");
    const std::vector<std::string> stored = StoredImages(dest, work_);
    ASSERT_EQ(stored.size(), 1u);
    const std::string facts = Shell("tiffinfo " + Quote(stored[0])).out;
    EXPECT_NE(facts.find("CCITT Group 4"), std::string::npos) << facts;
    EXPECT_NE(facts.find("Bits/Sample: 1"), std::string::npos) << facts;
    EXPECT_EQ(ImageFacts(stored[0]), ratio == 50.0f ? "1240 1754 150" : "620 877 75");
    EXPECT_LT(ReadAll(stored[0]).size(), sourceSize);
    EXPECT_EQ(ExternalChecks(dest), "");
  }
  EXPECT_TRUE(TempEmpty());
}

TEST_F(ImagetoOfdTest, MultiPageTiffGivesItsFirstPageAndSaysSo) {
  const std::string src = work_ + "/three.tif";
  ASSERT_TRUE(Pillow(src, "pages = [Image.new('RGB', (300, 200), c) for c in ('red', 'green', 'blue')]\n"
                          "pages[0].save(sys.argv[1], save_all=True, append_images=pages[1:], dpi=(100, 100))\n"));
  const std::string dest = work_ + "/three.ofd";
  ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 100.0f));
  EXPECT_EQ(EntriesWith(dest, "Content.xml").size(), 1u);
  EXPECT_EQ(PageSize(dest, 0), "76 51");  // 300 x 200 pixels at 100 dpi
  EXPECT_NE(LogText().find("AddImageToOfd image has 3 pages, pages 2 to 3 left out"), std::string::npos)
      << LogText();
}

TEST_F(ImagetoOfdTest, JpegKeptAsItIsIsSizedFromItsHeader) {
  // The page size of a JPEG stored unchanged comes from its header, as a
  // full read would give it; one whose header reads but whose data is
  // broken is still no image.
  struct Case {
    const char* name;
    const char* lines;  // Pillow, writing sys.argv[1]
    const char* size;
  };
  const Case cases[] = {
      {"dpi300.jpg", "Image.new('RGB', (2480, 3508), 'white').save(sys.argv[1], dpi=(300, 300))", "210 297"},
      {"dpi100.jpg", "Image.new('RGB', (1000, 500), 'white').save(sys.argv[1], dpi=(100, 100))", "254 127"},
      {"dpi72x144.jpg", "Image.new('RGB', (720, 720), 'white').save(sys.argv[1], dpi=(72, 144))", "254 127"},
      {"nodpi.jpg", "Image.new('RGB', (960, 480), 'white').save(sys.argv[1])", "254 127"},
      {"grey.jpg", "Image.new('L', (600, 600), 128).save(sys.argv[1], dpi=(200, 200))", "76 76"},
      {"progressive.jpg",
       "Image.new('RGB', (1200, 600), 'red').save(sys.argv[1], dpi=(150, 150), progressive=True)", "203 102"},
      {"cmyk.jpg", "Image.new('CMYK', (590, 590), (0, 0, 0, 0)).save(sys.argv[1], dpi=(150, 150))", "100 100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = work_ + "/" + c.name;
    ASSERT_TRUE(Pillow(src, c.lines));
    const std::string dest = work_ + "/" + c.name + ".ofd";
    ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 100.0f));
    EXPECT_EQ(PageSize(dest, 0), c.size);
    const std::vector<std::string> stored = StoredImages(dest, work_);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(ReadAll(stored[0]), ReadAll(src));
  }
  // A header naming a Huffman table the file never defines: the header
  // reads, the data cannot be decoded.
  std::string broken = ReadAll(work_ + "/nodpi.jpg");
  const size_t sos = broken.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  broken[sos + 6] = 0x33;  // first component: DC table 3, AC table 3
  const std::string src = work_ + "/broken.jpg";
  WriteAll(src, broken);
  const std::string dest = work_ + "/broken.ofd";
  ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 100.0f));
  EXPECT_EQ(PageSize(dest, 0), "210 297");
  EXPECT_NE(LogText().find("AddImageToOfd image is null"), std::string::npos);
}

// Sources Qt does not name by suffix or cannot read at all.
TEST_F(ImagetoOfdTest, SourcesWithoutSuffixOrQtReader) {
  struct Case {
    std::string name;    // file made in the work folder
    const char* script;  // Pillow lines writing it to sys.argv[1]
    const char* stored;  // suffix of the stored entry
    const char* size;    // page size
  };
  const Case cases[] = {
      // No suffix: stored as Qt's format; 96 dpi at ratio 50 is a 75 dpi
      // copy of 375 x 187 pixels.
      {"scan", "Image.new('RGB', (480, 240), (9, 9, 9)).save(sys.argv[1], 'PNG', dpi=(96, 96))", ".png", "127 63"},
      // JPEG 2000: no Qt reader, the library's sniffer knows it; an A4 page.
      {"photo.jp2", "Image.new('RGB', (64, 64), (10, 20, 30)).save(sys.argv[1])", ".jp2", "210 297"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string src = work_ + "/" + c.name;
    ASSERT_EQ(Shell("/usr/bin/python3 -c " + Quote(std::string("from PIL import Image\nimport sys\n") + c.script) +
                    " " + Quote(src))
                  .status,
              0);
    const std::string dest = work_ + "/" + c.name + ".ofd";
    ASSERT_TRUE(imageToOfd_(src.c_str(), dest.c_str(), 50.0f));
    EXPECT_EQ(PageSize(dest, 0), c.size);
    const std::vector<std::string> images = EntriesWith(dest, "/image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].substr(images[0].rfind('.')), c.stored);
    EXPECT_EQ(ExternalChecks(dest), "");
  }
  EXPECT_TRUE(TempEmpty());
}

// Destinations: where the package goes, or why there is none.
TEST_F(ImagetoOfdTest, DestinationNamesAndFolders) {
  const std::string src = A4Jpeg();
  struct Case {
    std::string dest;     // as passed
    std::string written;  // the file that must appear, "" for none
    bool result;
  };
  const std::string blocker = work_ + "/afile";
  WriteAll(blocker, "x");
  const Case cases[] = {
      {work_ + "/a.txt", "", false},
      {work_ + "/a.OFD", work_ + "/a.OFD.ofd", true},
      {work_ + "/new/deeper/b.ofd", work_ + "/new/deeper/b.ofd", true},
      {blocker + "/sub/c.ofd", "", false},
      {work_ + "/扫描件/文档.ofd", work_ + "/扫描件/文档.ofd", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dest);
    EXPECT_EQ(imageToOfd_(src.c_str(), c.dest.c_str(), 100.0f), c.result);
    if (!c.written.empty()) {
      EXPECT_TRUE(ck_test::PathExists(c.written));
      EXPECT_EQ(ExternalChecks(c.written), "");
    }
  }
  EXPECT_FALSE(ck_test::PathExists(work_ + "/a.txt"));
  EXPECT_FALSE(ck_test::PathExists(work_ + "/a.OFD"));
  // A Chinese source name reaches the same file.
  const std::string chinese = work_ + "/扫描件/第一页.JPG";
  WriteAll(chinese, ReadAll(src));
  ASSERT_TRUE(imageToOfd_(chinese.c_str(), (work_ + "/扫描件/文档.ofd").c_str(), 100.0f));
  const std::vector<std::string> images = EntriesWith(work_ + "/扫描件/文档.ofd", "/image");
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[1].substr(images[1].rfind('.')), ".jpg");
  EXPECT_TRUE(TempEmpty());
}

// Refusals: false, and the destination exactly as it was (or absent).
TEST_F(ImagetoOfdTest, RefusalsLeaveTheDestinationAsItWas) {
  const std::string jpeg = A4Jpeg();
  const std::string text = work_ + "/notes.txt";
  WriteAll(text, "not an image at all\n");
  const std::string notPackage = work_ + "/fake.ofd";
  WriteAll(notPackage, "PK but not really a package");
  const std::string good = work_ + "/good.ofd";
  ASSERT_TRUE(imageToOfd_(jpeg.c_str(), good.c_str(), 100.0f));
  const std::string locked = work_ + "/locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  const std::string lockedDest = locked + "/inside.ofd";
  ASSERT_TRUE(imageToOfd_(jpeg.c_str(), lockedDest.c_str(), 100.0f));
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  const bool root = geteuid() == 0;

  struct Case {
    std::string src, dest;
  };
  const Case cases[] = {
      {jpeg, notPackage},                       // an existing .ofd that is no package
      {work_ + "/missing.jpg", good},           // a source that is not there
      {work_ + "/missing.jpg", work_ + "/none.ofd"},
      {text, good},                             // a source that is no image
      {text, work_ + "/none.ofd"},
      {jpeg, lockedDest},                       // a folder that takes no new file
  };
  for (const Case& c : cases) {
    if (root && c.dest == lockedDest) continue;  // root writes anywhere
    SCOPED_TRACE(c.src + " -> " + c.dest);
    const bool existed = ck_test::PathExists(c.dest);
    const std::string before = existed ? ReadAll(c.dest) : std::string();
    EXPECT_FALSE(imageToOfd_(c.src.c_str(), c.dest.c_str(), 100.0f));
    EXPECT_EQ(ck_test::PathExists(c.dest), existed);
    if (existed) {
      EXPECT_EQ(ReadAll(c.dest), before);
    }
  }
  chmod(locked.c_str(), 0755);
  EXPECT_FALSE(ck_test::PathExists(work_ + "/none.ofd"));
  EXPECT_TRUE(TempEmpty());
}

TEST_F(ImagetoOfdTest, ConcurrentCallsBothSucceed) {
  const std::string src = A4Jpeg();
  bool results[2] = {false, false};
  std::thread threads[2];
  for (int i = 0; i < 2; ++i)
    threads[i] = std::thread([&, i] {
      const std::string dest = work_ + "/thread" + std::to_string(i) + ".ofd";
      results[i] = imageToOfd_(src.c_str(), dest.c_str(), i ? 50.0f : 100.0f);
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(results[i]);
    EXPECT_EQ(ExternalChecks(work_ + "/thread" + std::to_string(i) + ".ofd"), "");
  }
}

// The platform loader finds the export by name and by its ordinal, as a
// caller of the Windows library does.
TEST_F(ImagetoOfdTest, LoaderFindsTheExportByNameAndOrdinal) {
  HMODULE module = LoadLibraryA((ck_test::BinDir() + "/PemdarConvert.dll").c_str());
  ASSERT_NE(module, nullptr) << w32::LastLoaderMessage();
  FARPROC byName = GetProcAddress(module, "ImagetoOfd");
  EXPECT_NE(byName, nullptr);
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(1)), byName);
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(2)), GetProcAddress(module, "OfdtoImage"));
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(3)), GetProcAddress(module, "PdftoOfd"));
  EXPECT_NE(GetProcAddress(module, "PdftoOfd"), nullptr);
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(4)), nullptr);
  FreeLibrary(module);
}

TEST_F(ImagetoOfdTest, ExportsOnlyTheConvertersWithTheirOrdinals) {
  EXPECT_EQ(ck_test::DynamicExports(ck_test::BinDir() + "/libPemdarConvert.so"),
            (std::set<std::string>{"ImagetoOfd", "OfdtoImage", "PdftoOfd", "w32_ordinal_table"}));
  struct Entry {
    unsigned short ordinal;
    const char* name;
  };
  const auto* table = static_cast<const Entry*>(library_->Symbol("w32_ordinal_table"));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table[0].ordinal, 1);
  EXPECT_STREQ(table[0].name, "ImagetoOfd");
  EXPECT_EQ(table[1].ordinal, 2);
  EXPECT_STREQ(table[1].name, "OfdtoImage");
  EXPECT_EQ(table[2].ordinal, 3);
  EXPECT_STREQ(table[2].name, "PdftoOfd");
}

}  // namespace

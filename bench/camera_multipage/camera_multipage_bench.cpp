// Four captured 2592 x 1944 JPEG pages made into one multi-page file, as
// M_MakeMultiPageFile's action 3 writes it: a TIFF (JPEG-compressed colour
// pages at 200 dpi, quality 50) and a PDF (the JPEG files embedded as they
// are), each beside the bare libtiff or libharu calls doing the same. The
// ratio ours / bare is reported (aim: within 1.2, as the other writers).
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>
#include <hpdf.h>
#include <tiffio.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

#include "api/multipage/multipage_writers.h"

namespace {

// Draws a set of JPEG pages once per process, then hands the same files to a library writer and to
// its bare counterpart through ck_bench::Compare. Both benchmarks call Entries() before Compare,
// so PagePaths() draws and saves the pages outside the measured time, and later calls reuse the
// stored paths. The two sides write to separate scratch files, and a non-zero result from a
// library writer marks the run as failed.
constexpr int kWidth = 2592, kHeight = 1944, kPages = 4;

// Widens char by char without decoding UTF-8, so the path comes out right as long as it is plain
// ASCII.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Captured pages: print on paper, a different layout on each.
const std::vector<std::string>& PagePaths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> out;
    for (int i = 0; i < kPages; ++i) {
      cv::Mat page(kHeight, kWidth, CV_8UC3, cv::Scalar(236, 240, 242));
      // Seeding by page number makes the layouts differ from each other but stay the same from run
      // to run.
      cv::RNG rng(i + 1);
      // Rows start at 150, 192 and so on to 1788, 40 in all. A word may start as far right as 2391
      // and be 219 wide, which passes the 2592-pixel edge; cv::rectangle clips it.
      for (int y = 150; y < kHeight - 120; y += 42)
        for (int x = 140; x < kWidth - 200;) {
          const int word = rng.uniform(40, 220);
          cv::rectangle(page, cv::Rect(x, y, word, 20), cv::Scalar(40, 40, 48), cv::FILLED);
          x += word + rng.uniform(16, 36);
        }
      const std::string path = ck_bench::ScratchPath("page" + std::to_string(i) + ".jpg");
      cv::imwrite(path, page, {cv::IMWRITE_JPEG_QUALITY, 60});
      out.push_back(path);
    }
    return out;
  }();
  return paths;
}

std::vector<std::wstring> Entries() {
  std::vector<std::wstring> entries;
  for (const std::string& p : PagePaths()) entries.push_back(Wide(p));
  return entries;
}

void BareTiff(const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  for (const std::string& p : PagePaths()) {
    cv::Mat bgr = cv::imread(p, cv::IMREAD_COLOR), rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    // TIFFWriteDirectory leaves the next page with default tags, so the whole set is repeated for
    // each page.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, rgb.cols);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rgb.rows);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The file stores YCbCr while the rows arrive as RGB; JPEGCOLORMODE_RGB makes libtiff convert
    // them. The two JPEG tags are known only once the compression is set, so they must follow it.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 50);
    TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // With libtiff's default 2 x 2 chroma subsampling, a row of JPEG blocks covers 16 lines, and a
    // strip must hold whole block rows.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 200.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 200.0);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    for (int y = 0; y < rgb.rows; ++y) TIFFWriteScanline(tiff, rgb.ptr(y), uint32_t(y), 0);
    TIFFWriteDirectory(tiff);
  }
  TIFFClose(tiff);
}

void BarePdf(const std::string& path) {
  HPDF_Doc doc = HPDF_New(nullptr, nullptr);
  HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
  for (const std::string& p : PagePaths()) {
    HPDF_Image image = HPDF_LoadJpegImageFromFile(doc, p.c_str());
    HPDF_Page page = HPDF_AddPage(doc);
    // One pixel becomes one PDF point, so a page measures 2592 / 72 = 36 by 1944 / 72 = 27 inches.
    HPDF_Page_SetWidth(page, HPDF_Image_GetWidth(image));
    HPDF_Page_SetHeight(page, HPDF_Image_GetHeight(image));
    HPDF_Page_DrawImage(page, image, 0, 0, HPDF_Image_GetWidth(image), HPDF_Image_GetHeight(image));
  }
  HPDF_SaveToFile(doc, path.c_str());
  HPDF_Free(doc);
}

void BM_MultiPageTiff(benchmark::State& state) {
  const std::vector<std::wstring> entries = Entries();
  const std::wstring ours = Wide(ck_bench::ScratchPath("ours.tif"));
  const std::string bare = ck_bench::ScratchPath("bare.tif");
  ck_bench::Compare(
      state,
      [&] {
        if (mvcam::WriteMultiPageTiff(entries, ours.c_str()) != 0) state.SkipWithError("tiff");
      },
      [&] { BareTiff(bare); });
}

void BM_MultiPagePdf(benchmark::State& state) {
  const std::vector<std::wstring> entries = Entries();
  const std::wstring ours = Wide(ck_bench::ScratchPath("ours.pdf"));
  const std::string bare = ck_bench::ScratchPath("bare.pdf");
  ck_bench::Compare(
      state,
      [&] {
        if (mvcam::WriteMultiPagePdf(entries, ours.c_str()) != 0) state.SkipWithError("pdf");
      },
      [&] { BarePdf(bare); });
}

// Compare reports only our side's seconds through SetIterationTime; without UseManualTime the
// benchmark's time would include the bare side too.
BENCHMARK(BM_MultiPageTiff)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiPagePdf)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

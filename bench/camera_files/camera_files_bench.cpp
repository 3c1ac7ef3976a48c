// Writing a 2592 x 1944 page as JPEG, TIFF (Group 4 and JPEG) and PDF, and turning a
// photographed page black-and-white, each beside the plain OpenCV, libtiff
// or libharu calls that do the same work. Every benchmark runs both in each
// iteration and reports their times and the ratio ours / bare (aim: the
// writers within 1.2).
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>
#include <hpdf.h>
#include <tiffio.h>
#include <w32/imaging.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/document/binarize_document.h"
#include "imaging/document/dot_cleanup.h"
#include "imaging/files/jpeg_file.h"
#include "imaging/geometry/black_border.h"
#include "imaging/files/pdf_document.h"
#include "imaging/files/tiff_page.h"
#include "imaging/files/tiff_page_writer.h"

namespace {

using ck_bench::Compare;
using ck_bench::ScratchPath;

constexpr int kWidth = 2592, kHeight = 1944;

// Each byte becomes one wide character, which is right for ASCII paths only; a multi-byte UTF-8
// character would come out as several wrong ones.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A photographed page: lines of text, light falling off to one side.
const cv::Mat& ColourPage() {
  // Drawn once, on the first call, and shared by reference afterwards. The benchmarks fetch it
  // before Compare, so drawing is not part of the compared work.
  static const cv::Mat page = [] {
    cv::Mat grey(kHeight, kWidth, CV_8UC1, cv::Scalar(255));
    // Baselines run from 180 in steps of 120 and stop below 1844, which gives 14 lines, the last
    // at 1740.
    for (int y = 180; y < kHeight - 100; y += 120)
      cv::putText(grey, "The quick brown fox jumps over the lazy dog 0123456789", cv::Point(100, y),
                  cv::FONT_HERSHEY_SIMPLEX, 2.6, cv::Scalar(0), 6);
    cv::Mat light(kHeight, kWidth, CV_32FC1);
    // The light factor falls in a straight line from 0.95 at the left edge to about 0.50 at the
    // right.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) light.at<float>(y, x) = 0.95f - 0.45f * x / kWidth;
    cv::Mat shot;
    // Maps 0..255 to 0.15..1.0, so ink reflects a little light too and is not pure black.
    grey.convertTo(shot, CV_32FC1, 0.85 / 255, 0.15);
    // Paper ends near 242 on the left and 128 on the right, ink near 36 and 19. Nothing exceeds
    // 255, so the conversion back to bytes does not clip.
    shot = shot.mul(light) * 255;
    shot.convertTo(grey, CV_8UC1);
    cv::Mat colour;
    cv::cvtColor(grey, colour, cv::COLOR_GRAY2BGR);
    return colour;
  }();
  return page;
}

const cv::Mat& BlackWhitePage() {
  // Also made once. The settings are the ones BM_BlackWhiteConversion times, but the input here is
  // the three-channel page rather than a grey one.
  static const cv::Mat page = mvcam::BinarizeDocument(10, ColourPage(), 121, 0.35);
  return page;
}

void BM_JpegFile(benchmark::State& state) {
  const cv::Mat& page = ColourPage();
  std::string ours = ScratchPath("ours.jpg"), bare = ScratchPath("bare.jpg");
  std::wstring oursWide = Wide(ours);
  Compare(
      state,
      [&] {
        std::string written;
        // Both sides are given 75; change them together, or the two files no longer stand for the
        // same work.
        if (!mvcam::WriteJpegFile(page, written, oursWide.c_str(), 200, 200, 75)) state.SkipWithError("write");
      },
      [&] { cv::imwrite(bare, page, {cv::IMWRITE_JPEG_QUALITY, 75}); });
}

void BM_TiffGroup4Page(benchmark::State& state) {
  const cv::Mat& page = BlackWhitePage();
  std::string ours = ScratchPath("ours.tif"), bare = ScratchPath("bare.tif");
  std::wstring oursWide = Wide(ours);
  // The bare call gets the page already packed, as libtiff wants it.
  int rowBytes = (page.cols + 7) / 8;
  // At 2592 pixels a row takes 324 bytes, so the page takes 324 x 1944 = 629,856. Packing happens
  // before Compare, so the bare time leaves it out, while our side starts from the unpacked page.
  std::vector<uint8_t> packed(static_cast<size_t>(rowBytes) * page.rows);
  for (int y = 0; y < page.rows; ++y) mvcam::PackBlackBits(page.ptr(y), page.cols, &packed[y * rowBytes]);
  Compare(
      state,
      [&] {
        // Opening and closing belong to the measured work, as TIFFOpen and TIFFClose do on the
        // bare side.
        mvcam::TiffPageWriter writer;
        writer.Open(oursWide.c_str());
        // SkipWithError marks the run as failed but does not leave the lambda, so Close still
        // runs.
        if (!mvcam::AppendTiffPage(page, writer, oursWide.c_str(), 2)) state.SkipWithError("append");
        writer.Close();
      },
      [&] {
        TIFF* tif = TIFFOpen(bare.c_str(), "w");
        // The width is rounded up to whole bytes to match the packed rows: 2592 stays 2592, but
        // 2593 would become 2600.
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(rowBytes * 8));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.rows));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        // One strip spans the full height, which is why a single write to strip 0 below can hold
        // the whole page.
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.rows));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        // Under this setting a 0 bit is white, so black pixels must be packed as 1.
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFWriteEncodedStrip(tif, 0, packed.data(), static_cast<tmsize_t>(packed.size()));
        TIFFWriteDirectory(tif);
        TIFFClose(tif);
      });
}

void BM_TiffColourPage(benchmark::State& state) {
  const cv::Mat& page = ColourPage();
  std::string ours = ScratchPath("ours_colour.tif"), bare = ScratchPath("bare_colour.tif");
  std::wstring oursWide = Wide(ours);
  cv::Mat rgb;
  // libtiff takes red first where OpenCV keeps blue first. The swap is done once ahead of Compare
  // and so is not in the bare time.
  cv::cvtColor(page, rgb, cv::COLOR_BGR2RGB);
  Compare(
      state,
      [&] {
        mvcam::TiffPageWriter writer;
        writer.Open(oursWide.c_str());
        if (!mvcam::AppendTiffPage(page, writer, oursWide.c_str(), 0)) state.SkipWithError("append");
        writer.Close();
      },
      [&] {
        TIFF* tif = TIFFOpen(bare.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.cols));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.rows));
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.rows));
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        // The JPEG settings belong to the codec and are known only once TIFFTAG_COMPRESSION has
        // been set, so they must stay below it.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 50);
        // total() counts pixels, hence the factor 3: 5,038,848 pixels make 15,116,544 bytes.
        // Handing them over as one block needs rows without gaps, which a freshly allocated Mat
        // has.
        TIFFWriteEncodedStrip(tif, 0, rgb.data, static_cast<tmsize_t>(rgb.total() * 3));
        TIFFWriteDirectory(tif);
        TIFFClose(tif);
      });
}

// libharu calls this on an error. Because it returns, control goes back to the failing call, which
// reports through its return value.
void PdfError(HPDF_STATUS, HPDF_STATUS, void*) {}

void BM_PdfJpegPage(benchmark::State& state) {
  std::string jpeg = ScratchPath("page.jpg"), written;
  // Written once before Compare, so both sides embed the same file and JPEG encoding is not
  // measured.
  mvcam::WriteJpegFile(ColourPage(), written, Wide(jpeg).c_str(), 200, 200, 75);
  std::string ours = ScratchPath("ours.pdf"), bare = ScratchPath("bare.pdf");
  Compare(
      state,
      [&] {
        mvcam::PdfDocument doc;
        // The chain stops at the first failure, so nothing is saved unless the settings and the
        // page both succeeded.
        if (!doc.UseWriterSettings() || !doc.AddImagePage(doc.LoadJpegFile(jpeg)) || !doc.SaveToFile(ours))
          state.SkipWithError("pdf");
      },
      [&] {
        HPDF_Doc doc = HPDF_New(PdfError, nullptr);
        HPDF_SetPageMode(doc, HPDF_PAGE_MODE_USE_NONE);
        HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
        HPDF_Image image = HPDF_LoadJpegImageFromFile(doc, jpeg.c_str());
        HPDF_Page page = HPDF_AddPage(doc);
        // One PDF point per pixel: at 72 points an inch the page measures 36 x 27 inches, and the
        // image drawn from the lower left corner fills it.
        HPDF_Page_SetWidth(page, kWidth);
        HPDF_Page_SetHeight(page, kHeight);
        HPDF_Page_DrawImage(page, image, 0, 0, kWidth, kHeight);
        HPDF_SaveToFile(doc, bare.c_str());
        HPDF_Free(doc);
      });
}

void BM_PdfBlackWhitePage(benchmark::State& state) {
  const cv::Mat& page = BlackWhitePage();
  std::string tif = ScratchPath("page.tif");
  {
    // The block ends the writer's life before the file is loaded below. No Close is called here,
    // so finishing the file rests on its destructor.
    mvcam::TiffPageWriter writer;
    writer.Open(Wide(tif).c_str());
    mvcam::AppendTiffPage(page, writer, Wide(tif).c_str(), 2);
  }
  w32::Image bitmap;
  bitmap.Load(tif.c_str());
  std::vector<uint8_t> rows(((bitmap.GetWidth() + 7) / 8) * static_cast<size_t>(bitmap.GetHeight()));
  std::string ours = ScratchPath("ours_bw.pdf"), bare = ScratchPath("bare_bw.pdf");
  Compare(
      state,
      [&] {
        mvcam::PdfDocument doc;
        if (!doc.UseWriterSettings() || !doc.AddImagePage(doc.LoadOneBitBitmap(bitmap)) || !doc.SaveToFile(ours))
          state.SkipWithError("pdf");
      },
      [&] {
        // The same rows, packed by hand into the raw image call.
        int rowBytes = (bitmap.GetWidth() + 7) / 8;
        // Copied row by row because the bitmap's rows need not lie back to back, while the raw
        // image call reads them without gaps.
        for (int y = 0; y < bitmap.GetHeight(); ++y)
          std::memcpy(&rows[static_cast<size_t>(y) * rowBytes], bitmap.GetPixelAddress(0, y), rowBytes);
        HPDF_Doc doc = HPDF_New(PdfError, nullptr);
        HPDF_SetPageMode(doc, HPDF_PAGE_MODE_USE_NONE);
        HPDF_SetCompressionMode(doc, HPDF_COMP_ALL);
        HPDF_Image image = HPDF_LoadRawImageFromMem(doc, rows.data(), bitmap.GetWidth(), bitmap.GetHeight(),
                                                    HPDF_CS_DEVICE_GRAY, 1);
        HPDF_Page page = HPDF_AddPage(doc);
        HPDF_Page_SetWidth(page, bitmap.GetWidth());
        HPDF_Page_SetHeight(page, bitmap.GetHeight());
        HPDF_Page_DrawImage(page, image, 0, 0, bitmap.GetWidth(), bitmap.GetHeight());
        HPDF_SaveToFile(doc, bare.c_str());
        HPDF_Free(doc);
      });
}

// As a capture converts: grey, binarised, specks and black border removed
// (aim: within 1.5 of OpenCV's adaptive threshold).
void BM_BlackWhiteConversion(benchmark::State& state) {
  const cv::Mat& page = ColourPage();
  Compare(
      state,
      [&] {
        cv::Mat grey;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        cv::Mat bw = mvcam::BinarizeDocument(10, grey, 121, 0.35);
        // Both cleaning steps change bw in place and need the binarised page. The bare side has no
        // counterpart, so their time counts fully in the ratio.
        mvcam::RemoveSpecks(bw);
        mvcam::RemoveBlackBorder(bw, 0.05f);
        benchmark::DoNotOptimize(bw.data);
      },
      [&] {
        // OpenCV's own local threshold for uneven light.
        cv::Mat grey, bw;
        cv::cvtColor(page, grey, cv::COLOR_BGR2GRAY);
        // A pixel turns white when it is above the mean of its 51 x 51 surroundings less 10. On
        // plain paper at the dim right edge that limit is about 118, so paper at 128 stays white
        // and ink at 19 turns black.
        cv::adaptiveThreshold(grey, bw, 255, cv::ADAPTIVE_THRESH_MEAN_C, cv::THRESH_BINARY, 51, 10);
        benchmark::DoNotOptimize(bw.data);
      });
  // Counters are stored by name and a later write replaces an earlier one, so after Compare this
  // value is the one reported.
  state.counters["goal_ratio"] = 1.5;
}

// With manual time the library reports what is passed to SetIterationTime, not the length of the
// loop, which here would cover both sides together.
BENCHMARK(BM_JpegFile)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffGroup4Page)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TiffColourPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfJpegPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfBlackWhitePage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlackWhiteConversion)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

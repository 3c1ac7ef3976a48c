/*
 * Reads written TIFF and PDF files back into plain structs and matrices, and draws the synthetic
 * pages that the tests save. TIFF goes through libtiff one directory at a time. PDF goes through
 * shell commands, whose printed text is parsed and whose rendered images are loaded and then
 * deleted. A file that cannot be opened or a tool that fails gives an empty result, so callers
 * check the page count before they index.
 */
#include "page_files.h"

#include <ck_test/path_exists.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <tiffio.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace mvcam_test {

// Each byte becomes one wide character with no decoding, which is right for ASCII paths.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::vector<TiffPage> ReadTiff(const std::string& path) {
  std::vector<TiffPage> pages;
  TIFFSetWarningHandler(nullptr);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return pages;
  // TIFFOpen has already loaded the first directory, so a page is read before the loop moves on.
  do {
    TiffPage page;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, samples = 0, compression = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted calls fill in the TIFF default when a tag is absent, such as 1 bit per sample;
    // width, height and resolution would stay 0.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &page.xResolution);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &page.yResolution);
    page.width = static_cast<int>(w);
    page.height = static_cast<int>(h);
    page.bitsPerSample = bits;
    page.samplesPerPixel = samples;
    page.compression = compression;
    cv::Mat rgba(page.height, page.width, CV_8UC4);
    // Top-left orientation puts row 0 at the top. On failure the page is still returned with its
    // tags, but its picture stays empty.
    if (TIFFReadRGBAImageOriented(tif, w, h, reinterpret_cast<uint32_t*>(rgba.data), ORIENTATION_TOPLEFT, 0))
      cv::cvtColor(rgba, page.picture, cv::COLOR_RGBA2BGR);
    pages.push_back(page);
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  return pages;
}

namespace {

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // A failing exit status drops partial output, so callers never parse half a listing.
  if (pclose(pipe) != 0) out.clear();
  return out;
}

}  // namespace

bool HavePopplerTools() {
  return std::system("command -v pdftoppm >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") == 0;
}

std::vector<PdfPage> ReadPdf(const std::string& path) {
  std::vector<PdfPage> pages;
  // Giving a page range makes pdfinfo print one numbered size line for each page, which is the
  // form the pattern below matches.
  std::string info = Run("pdfinfo -f 1 -l 1000 '" + path + "' 2>/dev/null");
  std::regex sizeLine(R"(Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts)");
  for (std::sregex_iterator it(info.begin(), info.end(), sizeLine), end; it != end; ++it) {
    PdfPage page;
    page.widthPoints = std::stod((*it)[2]);
    page.heightPoints = std::stod((*it)[3]);
    pages.push_back(page);
  }
  if (pages.empty()) return pages;
  std::string prefix = path + ".render";
  // Drawn at four times the size, where the renderer does not smooth
  // images, and each pixel taken from the middle of its 4 x 4 block.
  if (std::system(("pdftoppm -r 288 -gray '" + path + "' '" + prefix + "' 2>/dev/null").c_str()) != 0) return {};
  // pdftoppm pads the number to the width of the last page's: page 1 of 9 is "-1.pgm", page 1 of
  // 12 is "-01.pgm".
  int digits = pages.size() >= 100 ? 3 : (pages.size() >= 10 ? 2 : 1);
  for (size_t i = 0; i < pages.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "-%0*zu.pgm", digits, i + 1);
    cv::Mat large = cv::imread(prefix + name, cv::IMREAD_GRAYSCALE);
    std::remove((prefix + name).c_str());
    // 288 dpi over 72 points per inch is 4 pixels per point: a 640-point page renders 2560 wide
    // and comes back 640 wide.
    cv::Mat grey(large.rows / 4, large.cols / 4, CV_8UC1);
    for (int y = 0; y < grey.rows; ++y)
      for (int x = 0; x < grey.cols; ++x) grey.at<uint8_t>(y, x) = large.at<uint8_t>(4 * y + 2, 4 * x + 2);
    pages[i].grey = grey;
  }
  return pages;
}

std::vector<PdfImage> PdfImages(const std::string& path) {
  std::vector<PdfImage> images;
  std::string listing = Run("pdfimages -list '" + path + "' 2>/dev/null");
  std::istringstream lines(listing);
  std::string line;
  int row = 0;
  while (std::getline(lines, line)) {
    if (row++ < 2) continue;  // heading and rule
    std::istringstream fields(line);
    std::string page, num, type, width, height, color, comp, bpc, enc;
    fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc;
    PdfImage image;
    image.filter = enc == "jpeg" ? "DCTDecode" : enc == "ccitt" ? "CCITTFaxDecode" : enc;
    image.width = std::atoi(width.c_str());
    image.height = std::atoi(height.c_str());
    image.bitsPerComponent = std::atoi(bpc.c_str());
    images.push_back(image);
  }
  return images;
}

// Text and bar scale with the page: 600 x 300 gives font scale 1.5, stroke 4 and a 200 x 25 bar at
// (60, 225). The default line type does not smooth, so pixels are only 0 or 255 and survive a
// one-bit file exactly.
cv::Mat TextPage(int width, int height, const std::string& text) {
  cv::Mat page(height, width, CV_8UC1, cv::Scalar(255));
  double scale = width / 400.0;
  int thickness = std::max(2, width / 150);
  cv::putText(page, text, cv::Point(width / 10, height / 2), cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar(0),
              thickness);
  cv::rectangle(page, cv::Rect(width / 10, height * 3 / 4, width / 3, height / 12), cv::Scalar(0), cv::FILLED);
  return page;
}

cv::Mat ColourPage(int width, int height, const std::string& text) {
  cv::Mat grey = TextPage(width, height, text);
  cv::Mat page(height, width, CV_8UC3, cv::Scalar(235, 245, 250));
  page.setTo(cv::Scalar(120, 30, 20), grey < 128);
  return page;
}

double InkMismatch(const cv::Mat& a, const cv::Mat& b) {
  // Pictures that cannot be compared count as total disagreement, so a missing page cannot pass as
  // a match.
  if (a.size() != b.size() || a.empty()) return 1.0;
  cv::Mat differ = (a < 128) != (b < 128);
  return static_cast<double>(cv::countNonZero(differ)) / static_cast<double>(a.total());
}

bool FileExists(const std::string& path) {
  return ck_test::PathExists(path);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace mvcam_test

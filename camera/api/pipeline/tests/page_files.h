// Reading back the page files that the pipeline and the multi-page writers
// make: TIFF pages through libtiff, PDF pages through poppler's tools.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace mvcam_test {

std::wstring Wide(const std::string& text);

struct TiffPage {
  int width = 0, height = 0;
  int bitsPerSample = 0, samplesPerPixel = 0, compression = 0;
  float xResolution = 0, yResolution = 0;
  cv::Mat picture;  // blue-green-red, as libtiff's RGBA reader decodes it
};
std::vector<TiffPage> ReadTiff(const std::string& path);

struct PdfPage {
  double widthPoints = 0, heightPoints = 0;
  cv::Mat grey;  // rendered, one pixel per point
};
// Empty when pdfinfo or pdftoppm fails (or the file is no PDF).
std::vector<PdfPage> ReadPdf(const std::string& path);
bool HavePopplerTools();

// Names of the PDF's image objects' filters, in order ("DCTDecode",
// "CCITTFaxDecode" ...), and their widths.
struct PdfImage {
  std::string filter;
  int width = 0, height = 0, bitsPerComponent = 0;
};
std::vector<PdfImage> PdfImages(const std::string& path);

// A page of black text on white (grey), and the same page in colour on a
// tinted paper.
cv::Mat TextPage(int width, int height, const std::string& text);
cv::Mat ColourPage(int width, int height, const std::string& text);

// Share of pixels where the two one-channel pictures disagree on black
// (below 128) versus white.
double InkMismatch(const cv::Mat& a, const cv::Mat& b);

bool FileExists(const std::string& path);
std::string ReadText(const std::string& path);

}  // namespace mvcam_test

#include "imaging/document/binarize_document.h"

#include <opencv2/imgproc.hpp>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdint>
#include <vector>

#include "imaging/geometry/median_filter.h"

namespace mvcam {

namespace {

constexpr double kBackgroundScale = 0.1;
constexpr int kMaxBackgroundContrast = 30;

// Grey with the blue-green-red weights; empty when the picture is not 8-bit
// grey, BGR or BGRA.
cv::Mat GreyOf(const cv::Mat& picture) {
  if (picture.depth() != CV_8U) return cv::Mat();
  cv::Mat grey;
  switch (picture.channels()) {
    case 1:
      return picture;
    case 3:
      cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
      return grey;
    case 4:
      cv::cvtColor(picture, grey, cv::COLOR_BGRA2GRAY);
      return grey;
    default:
      return cv::Mat();
  }
}

// Otsu's threshold of a 256-bin histogram of `total` samples, worked out
// exactly as the image library's own threshold does (same order of
// operations in double precision), so the result is the same.
int OtsuThreshold(const std::array<int64_t, 256>& histogram, int64_t total) {
  const double scale = 1.0 / double(total);
  double mu = 0;
  for (int i = 0; i < 256; ++i) mu += i * double(histogram[i]);
  mu *= scale;
  double mu1 = 0, q1 = 0, maxSigma = 0;
  int best = 0;
  for (int i = 0; i < 256; ++i) {
    const double p = double(histogram[i]) * scale;
    mu1 *= q1;
    q1 += p;
    const double q2 = 1.0 - q1;
    if (std::min(q1, q2) < FLT_EPSILON || std::max(q1, q2) > 1.0 - FLT_EPSILON) continue;
    mu1 = (mu1 + i * p) / q1;
    const double mu2 = (mu - q1 * mu1) / q2;
    const double sigma = q1 * q2 * (mu1 - mu2) * (mu1 - mu2);
    if (sigma > maxSigma) {
      maxSigma = sigma;
      best = i;
    }
  }
  return best;
}

// Rows per task of the passes over the full picture.
constexpr int kRowsPerTask = 64;

int RowTasks(int rows) { return (rows + kRowsPerTask - 1) / kRowsPerTask; }

// The histogram of an 8-bit picture, counted in stripes of rows on all
// cores, four interleaved counts per stripe.
std::array<int64_t, 256> Histogram(const cv::Mat& picture) {
  const int tasks = RowTasks(picture.rows);
  std::vector<std::array<uint32_t, 4 * 256>> parts(static_cast<size_t>(tasks));
  cv::parallel_for_(cv::Range(0, tasks), [&](const cv::Range& range) {
    for (int t = range.start; t < range.end; ++t) {
      uint32_t* h = parts[static_cast<size_t>(t)].data();
      std::fill(h, h + 4 * 256, 0u);
      const int y1 = std::min(picture.rows, (t + 1) * kRowsPerTask);
      for (int y = t * kRowsPerTask; y < y1; ++y) {
        const uchar* v = picture.ptr<uchar>(y);
        int x = 0;
        for (; x + 4 <= picture.cols; x += 4) {
          ++h[v[x]];
          ++h[256 + v[x + 1]];
          ++h[512 + v[x + 2]];
          ++h[768 + v[x + 3]];
        }
        for (; x < picture.cols; ++x) ++h[v[x]];
      }
    }
  });
  std::array<int64_t, 256> sum{};
  for (const auto& h : parts)
    for (int i = 0; i < 4 * 256; ++i) sum[i % 256] += h[i];
  return sum;
}

// out = 255 where grey > level, else 0, with level the local threshold
// (dilated less its share) where the gradient is above `edgeAbove` and the
// paper less the allowed contrast (at least 0) elsewhere.
void DecidePixels(const uchar* g, const uchar* paper, int allowed, const uchar* dilated, const uchar* gradient,
                  const uchar* share, int edgeAbove, int n, uchar* out) {
  int x = 0;
#if CV_SIMD
  const cv::v_uint8 above = cv::vx_setall_u8(uchar(edgeAbove));
  const cv::v_uint8 contrast = cv::vx_setall_u8(uchar(allowed));
  for (; x + cv::v_uint8::nlanes <= n; x += cv::v_uint8::nlanes) {
    const cv::v_uint8 local = cv::vx_load(dilated + x) - cv::vx_load(share + x);
    const cv::v_uint8 floor = cv::vx_load(paper + x) - contrast;  // saturated at 0
    const cv::v_uint8 level = cv::v_select(cv::vx_load(gradient + x) > above, local, floor);
    cv::v_store(out + x, cv::vx_load(g + x) > level);
  }
#endif
  for (; x < n; ++x) {
    const int level = gradient[x] > edgeAbove ? dilated[x] - share[x] : std::max(paper[x] - allowed, 0);
    out[x] = g[x] > level ? 255 : 0;
  }
}

}  // namespace

cv::Mat BinarizeDocument(int elementSize, const cv::Mat& picture, int backgroundBase, double edgeWeight) {
  if (picture.empty() || elementSize < 1) return cv::Mat();
  // The same size cv::resize gives for a factor of 0.1.
  cv::Size smallSize(cvRound(picture.cols * kBackgroundScale), cvRound(picture.rows * kBackgroundScale));
  if (smallSize.width < 1 || smallSize.height < 1) return cv::Mat();
  cv::Mat grey = GreyOf(picture);
  if (grey.empty()) return cv::Mat();

  // Paper brightness, estimated on a tenth-size copy where a large median
  // is cheap: text is thin against the aperture, so the median is paper.
  cv::Mat small;
  cv::resize(grey, small, smallSize, 0, 0, cv::INTER_LINEAR);
  cv::Mat background = MedianFilter(small, (std::max(backgroundBase, 0) / 20) * 2 + 1);
  cv::Mat contrast;
  cv::absdiff(small, background, contrast);
  cv::Mat unused;
  int allowed = std::min(static_cast<int>(cv::threshold(contrast, unused, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU)),
                         kMaxBackgroundContrast);

  cv::Mat paper;
  cv::resize(background, paper, grey.size(), 0, 0, cv::INTER_LINEAR);

  // Edges: the morphological gradient of the smoothed page, split by Otsu.
  cv::Mat smooth, dilated, eroded;
  cv::GaussianBlur(grey, smooth, cv::Size(5, 5), 0);
  cv::Mat element = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(elementSize, elementSize));
  cv::dilate(smooth, dilated, element);
  cv::erode(smooth, eroded, element);
  cv::Mat gradient;
  cv::subtract(dilated, eroded, gradient);
  const int edgeAbove = OtsuThreshold(Histogram(gradient), int64_t(grey.total()));

  // The share of the gradient the local threshold takes off, rounded as the
  // image library's scaling rounds it (a table made by that scaling).
  cv::Mat levels(1, 256, CV_8U), table, share;
  for (int i = 0; i < 256; ++i) levels.at<uchar>(i) = uchar(i);
  levels.convertTo(table, CV_8U, edgeWeight);
  cv::LUT(gradient, table, share);

  // One pass per pixel: away from edges the paper estimate decides (white
  // when above the paper less the allowed contrast), on edges the local
  // threshold (white when above the brightest value nearby less a share of
  // the range).
  cv::Mat result(grey.size(), CV_8U);
  cv::parallel_for_(cv::Range(0, RowTasks(grey.rows)), [&](const cv::Range& range) {
    for (int y = range.start * kRowsPerTask; y < std::min(grey.rows, range.end * kRowsPerTask); ++y)
      DecidePixels(grey.ptr<uchar>(y), paper.ptr<uchar>(y), allowed, dilated.ptr<uchar>(y), gradient.ptr<uchar>(y),
                   share.ptr<uchar>(y), edgeAbove, grey.cols, result.ptr<uchar>(y));
  });
  return result;
}

}  // namespace mvcam

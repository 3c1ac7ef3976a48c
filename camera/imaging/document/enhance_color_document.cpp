/*
 * Estimates how bright the paper is across a page and scales V so that the paper comes out white.
 * A coarse blurred background first separates paper from print; the paper pixels give a mean and a
 * print threshold, from which the grid profile is measured, cleaned, fitted and gap-filled in that
 * order. Stretched to full size, the profile picks the row of the correction table for each pixel,
 * and the border and cast steps then test corrected values. Each refusal comes before the first
 * write to the source's pixels.
 */
#include "imaging/document/enhance_color_document.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <vector>

#include "imaging/document/paper_profile.h"

namespace mvcam {

namespace {

constexpr int kMinSide = 10;
constexpr int kBackgroundLowering = 25;
constexpr int kBackgroundFloor = 40;
constexpr int kPaperFloor = 60;
constexpr int kWhiteTarget = 265;
constexpr int kEdgeWhiteFrom = 215;
constexpr int kCastFrom = 235;
constexpr int kGreySaturation = 50;

// The coarse paper estimate: V at a tenth of the size, box-blurred,
// lowered by 25 and kept at 40 or more, scaled back to full size.
cv::Mat CoarseBackground(const cv::Mat& value) {
  cv::Mat small, blurred, background;
  cv::resize(value, small, cv::Size(), 0.1, 0.1, cv::INTER_LINEAR);
  // Odd by construction, so the blur stays centred: a long side of 3000 gives 15 and k = 31, on a
  // copy 300 long.
  int k = 1 + 2 * static_cast<int>(0.005 * std::max(value.rows, value.cols));
  cv::blur(small, blurred, cv::Size(k, k));
  cv::subtract(blurred, cv::Scalar(kBackgroundLowering), blurred);
  // Applied after the lowering, so pixels of 40 or less never count as paper, however dark their
  // surroundings.
  cv::max(blurred, cv::Scalar(kBackgroundFloor), blurred);
  cv::resize(blurred, background, value.size(), 0, 0, cv::INTER_LINEAR);
  return background;
}

// V * 265 / max(P, 60), capped at 255, for every pair (P, V).
const std::array<std::array<uint8_t, 256>, 256>& CorrectionTable() {
  static const auto table = [] {
    std::array<std::array<uint8_t, 256>, 256> t{};
    for (int p = 0; p < 256; ++p) {
      int b = std::max(p, kPaperFloor);
      // For paper at 200, V = 150 becomes 198, and 193 or more becomes 255. A paper value of 0
      // counts as 60, which limits the gain and avoids a division by 0.
      for (int v = 0; v < 256; ++v) t[p][v] = static_cast<uint8_t>(std::min(255, v * kWhiteTarget / b));
    }
    return t;
  }();
  return table;
}

void CorrectBrightness(cv::Mat& value, const cv::Mat& paper) {
  const auto& table = CorrectionTable();
  for (int y = 0; y < value.rows; ++y) {
    uint8_t* v = value.ptr<uint8_t>(y);
    const uint8_t* p = paper.ptr<uint8_t>(y);
    for (int x = 0; x < value.cols; ++x) v[x] = table[p[x]][v[x]];
  }
}

// Near-white pixels in the 5 % border band become white (grey, or with
// little saturation when there is colour).
void WhitenBorder(cv::Mat& value, const cv::Mat& saturation) {
  // 1000 rows give the bands 0 to 49 and 950 to 999; a side under 20 gives no band.
  int my = static_cast<int>(0.05 * value.rows), mx = static_cast<int>(0.05 * value.cols);
  for (int y = 0; y < value.rows; ++y) {
    uint8_t* v = value.ptr<uint8_t>(y);
    const uint8_t* s = saturation.empty() ? nullptr : saturation.ptr<uint8_t>(y);
    bool bandRow = y < my || y > value.rows - my - 1;
    for (int x = 0; x < value.cols; ++x) {
      if (!bandRow && x >= mx && x <= value.cols - mx - 1) {
        // The loop's own increment then lands on the first column of the right band.
        x = value.cols - mx - 1;  // jump over the inner part of the row
        continue;
      }
      if (v[x] >= kEdgeWhiteFrom && (!s || s[x] <= kGreySaturation)) v[x] = 255;
    }
  }
}

// Very bright pixels lose their colour cast.
void RemoveCast(const cv::Mat& value, cv::Mat& saturation) {
  for (int y = 0; y < value.rows; ++y) {
    const uint8_t* v = value.ptr<uint8_t>(y);
    uint8_t* s = saturation.ptr<uint8_t>(y);
    for (int x = 0; x < value.cols; ++x)
      if (v[x] >= kCastFrom && s[x] <= kGreySaturation) s[x] = 0;
  }
}

}  // namespace

bool EnhanceColorDocument(const cv::Mat& source, cv::Mat& destination) {
  destination = source;
  if (source.empty() || source.depth() != CV_8U) return false;
  bool colour = source.channels() == 3;
  if (!colour && source.channels() != 1) return false;
  if (source.rows < kMinSide || source.cols < kMinSide || ProfileRows(source.rows, source.cols) < 1)
    return false;

  std::vector<cv::Mat> planes;
  cv::Mat value;
  if (colour) {
    cv::Mat hsv;
    cv::cvtColor(source, hsv, cv::COLOR_BGR2HSV);
    cv::split(hsv, planes);
    value = planes[2];
  } else {
    value = source;  // shares the source's pixels
  }

  cv::Mat paperMask;
  cv::compare(value, CoarseBackground(value), paperMask, cv::CMP_GT);
  // Drops paper pixels within 3 of a non-paper one, so the soft rims of the print do not darken
  // the paper's mean.
  cv::erode(paperMask, paperMask, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7)));
  cv::Scalar mean, deviation;
  cv::meanStdDev(value, mean, deviation, paperMask);
  // An empty mask gives a mean of 0 and is refused here too.
  if (mean[0] < kMinPaperBrightness) return false;
  // A mean of 200 with a deviation of 10 gives 175; darker cells are left out of the profile.
  int printThreshold = static_cast<int>(mean[0] - 2.5 * deviation[0]);

  cv::Mat profile = MeasurePaperProfile(value, paperMask, printThreshold);
  DropDarkCells(profile);
  FitProfileColumns(profile);
  FillProfileGaps(profile);
  cv::Mat paper;
  cv::resize(profile, paper, value.size(), 0, 0, cv::INTER_LINEAR);

  // A grey source is overwritten from here on, so a refusal must come earlier.
  CorrectBrightness(value, paper);
  WhitenBorder(value, colour ? planes[1] : cv::Mat());
  if (!colour) {
    destination = value;
    return true;
  }
  // Runs after the border step, so a border pixel just raised to 255 also loses its tint.
  RemoveCast(value, planes[1]);
  cv::Mat hsv;
  cv::merge(planes, hsv);
  // Written into the buffer the destination shares with the source.
  cv::cvtColor(hsv, destination, cv::COLOR_HSV2BGR);
  return true;
}

}  // namespace mvcam

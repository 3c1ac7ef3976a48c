#include "imaging/document/dot_cleanup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <opencv2/core/utility.hpp>

namespace mvcam {

namespace {

// Work lists kept across the regions of one page.
struct SpeckScratch {
  std::vector<cv::Point> stack;
  std::vector<cv::Point> region;  // only the first kSpeckMaxSize points matter
};

void FillSpeck(cv::Point seed, cv::Mat& picture, cv::Mat& visited, SpeckScratch& scratch) {
  scratch.stack.clear();
  scratch.region.clear();
  size_t regionSize = 1;
  visited.at<uint8_t>(seed) = 1;
  scratch.stack.push_back(seed);
  scratch.region.push_back(seed);
  int rows = picture.rows, cols = picture.cols;
  while (!scratch.stack.empty()) {
    cv::Point p = scratch.stack.back();
    scratch.stack.pop_back();
    for (int dy = -1; dy <= 1; ++dy) {
      int y = p.y + dy;
      if (y < 0 || y >= rows) continue;
      const uint8_t* row = picture.ptr<uint8_t>(y);
      uint8_t* seen = visited.ptr<uint8_t>(y);
      for (int dx = -1; dx <= 1; ++dx) {
        int x = p.x + dx;
        if ((dx == 0 && dy == 0) || x < 0 || x >= cols) continue;
        if (seen[x] || row[x] >= kSpeckDarkBelow) continue;
        seen[x] = 1;
        scratch.stack.emplace_back(x, y);
        if (regionSize++ < static_cast<size_t>(kSpeckMaxSize)) scratch.region.emplace_back(x, y);
      }
    }
  }
  if (regionSize < static_cast<size_t>(kSpeckMaxSize))
    for (const cv::Point& q : scratch.region) picture.at<uint8_t>(q) = 255;
}

}  // namespace

void FillSpeck(cv::Point seed, cv::Mat& picture, cv::Mat& visited) {
  SpeckScratch scratch;
  FillSpeck(seed, picture, visited, scratch);
}

namespace {

// Collects the dark region of `seed` while it has fewer than kSpeckMaxSize
// pixels; true, with the whole region in `region`, when it stays that
// small.
bool SmallRegion(const cv::Mat& picture, cv::Point seed, std::vector<cv::Point>& region) {
  region.assign(1, seed);
  for (size_t next = 0; next < region.size(); ++next) {
    const cv::Point p = region[next];
    for (int y = std::max(p.y - 1, 0); y <= std::min(p.y + 1, picture.rows - 1); ++y) {
      const uint8_t* row = picture.ptr<uint8_t>(y);
      for (int x = std::max(p.x - 1, 0); x <= std::min(p.x + 1, picture.cols - 1); ++x) {
        if (row[x] >= kSpeckDarkBelow) continue;
        const cv::Point q(x, y);
        if (std::find(region.begin(), region.end(), q) != region.end()) continue;
        if (region.size() + 1 >= static_cast<size_t>(kSpeckMaxSize)) return false;
        region.push_back(q);
      }
    }
  }
  return true;
}

// Whether any of the eight bytes is below `n` (at most 128).
inline bool AnyBelow(uint64_t bytes, unsigned n) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  return ((bytes - kOnes * n) & ~bytes & (kOnes * 0x80)) != 0;
}

// Dark pixels among the up to eight neighbours of (x, y).
int DarkNeighbours(const cv::Mat& picture, int x, int y) {
  int dark = 0;
  for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, picture.rows - 1); ++yy) {
    const uint8_t* row = picture.ptr<uint8_t>(yy);
    for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, picture.cols - 1); ++xx)
      dark += row[xx] < kSpeckDarkBelow;
  }
  return dark - 1;  // (x, y) itself
}

}  // namespace

namespace {

// Rows of the picture looked through by one task.
constexpr int kSpeckBandRows = 64;

// The specks whose first pixel (in row order) lies in rows [top, bottom),
// each as its list of pixels. Only reads the picture.
std::vector<std::vector<cv::Point>> FindSpecks(const cv::Mat& picture, int top, int bottom) {
  std::vector<std::vector<cv::Point>> specks;
  std::vector<cv::Point> region;
  region.reserve(kSpeckMaxSize);
  const int cols = picture.cols;
  for (int y = top; y < bottom; ++y) {
    const uint8_t* row = picture.ptr<uint8_t>(y);
    bool leftInLargeRegion = false;
    for (int x = 0; x < cols; ++x) {
      // Eight light pixels at once: the page between the print.
      if (x % 8 == 0 && x + 8 <= cols) {
        uint64_t eight;
        std::memcpy(&eight, row + x, sizeof eight);
        if (!AnyBelow(eight, kSpeckDarkBelow)) {
          leftInLargeRegion = false;
          x += 7;
          continue;
        }
      }
      if (row[x] >= kSpeckDarkBelow) {
        leftInLargeRegion = false;
        continue;
      }
      if (leftInLargeRegion) continue;
      if (DarkNeighbours(picture, x, y) >= kSpeckMaxSize - 1 || !SmallRegion(picture, cv::Point(x, y), region)) {
        leftInLargeRegion = true;
        continue;
      }
      // Each speck once: from its first pixel.
      const cv::Point first = *std::min_element(region.begin(), region.end(), [](cv::Point a, cv::Point b) {
        return a.y < b.y || (a.y == b.y && a.x < b.x);
      });
      if (first == cv::Point(x, y)) specks.push_back(region);
    }
  }
  return specks;
}

}  // namespace

bool RemoveSpecks(cv::Mat& picture) {
  if (picture.channels() != 1 || picture.depth() != CV_8U) return false;
  if (picture.empty()) return true;
  // A pixel with four or more dark neighbours lies in a region of at least
  // five, and so does one next to such a pixel; only the others (lone
  // dots, thin lines, stroke corners) have their region collected, and
  // never further than five pixels. Bands of rows are looked through on
  // all cores without changing the picture; then the specks found are
  // whitened. No other region touches a speck, so the order does not
  // matter.
  const int bands = (picture.rows + kSpeckBandRows - 1) / kSpeckBandRows;
  std::vector<std::vector<std::vector<cv::Point>>> found(static_cast<size_t>(bands));
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    for (int b = range.start; b < range.end; ++b)
      found[size_t(b)] = FindSpecks(picture, b * kSpeckBandRows, std::min(picture.rows, (b + 1) * kSpeckBandRows));
  });
  for (const auto& band : found)
    for (const auto& speck : band)
      for (const cv::Point& q : speck) picture.at<uint8_t>(q) = 255;
  return true;
}

}  // namespace mvcam

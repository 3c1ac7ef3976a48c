#include "imaging/document/dot_cleanup.h"

#include <vector>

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

bool RemoveSpecks(cv::Mat& picture) {
  if (picture.channels() != 1 || picture.depth() != CV_8U) return false;
  if (picture.empty()) return true;
  cv::Mat visited = cv::Mat::zeros(picture.size(), CV_8UC1);
  SpeckScratch scratch;
  // Rows are scanned in memory order. Each dark region is found whole from
  // whichever of its pixels comes first, and whitening one region never
  // joins or splits another, so the order of the scan does not change the
  // result.
  for (int y = 0; y < picture.rows; ++y) {
    const uint8_t* row = picture.ptr<uint8_t>(y);
    const uint8_t* seen = visited.ptr<uint8_t>(y);
    for (int x = 0; x < picture.cols; ++x)
      if (row[x] < kSpeckDarkBelow && !seen[x]) FillSpeck(cv::Point(x, y), picture, visited, scratch);
  }
  return true;
}

}  // namespace mvcam

// RemoveSpecks: which dark regions go and which stay.
#include "imaging/document/dot_cleanup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mvcam::RemoveSpecks;

// Width comes first here, while the Mat constructor takes rows first.
cv::Mat White(int width, int height) { return cv::Mat(height, width, CV_8UC1, cv::Scalar(255)); }

void Dark(cv::Mat& page, const std::vector<cv::Point>& points, uint8_t value = 0) {
  for (const cv::Point& p : points) page.at<uint8_t>(p) = value;
}

struct SpeckCase {
  const char* name;
  std::vector<cv::Point> points;
  bool removed;
};

// Four pixels are the most a region may have and still be removed. The corner-joined five would be
// five single pixels if only side neighbours counted, so its survival shows that diagonals
// connect. The page is 20 wide and 15 high, which makes (19, 14) its last pixel.
TEST(RemoveSpecksTest, SmallRegionsGoLargerOnesStay) {
  const SpeckCase cases[] = {
      {"single pixel", {{5, 5}}, true},
      {"four in a diagonal", {{5, 5}, {6, 6}, {7, 7}, {8, 8}}, true},
      {"four in a square", {{5, 5}, {6, 5}, {5, 6}, {6, 6}}, true},
      {"five in a line", {{5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}}, false},
      {"five joined only by corners", {{5, 5}, {6, 6}, {7, 5}, {8, 6}, {9, 5}}, false},
      {"at the picture's corner", {{0, 0}, {1, 1}}, true},
      {"at the far corner, five", {{19, 14}, {18, 14}, {17, 14}, {19, 13}, {19, 12}}, false},
  };
  for (const SpeckCase& c : cases) {
    cv::Mat page = White(20, 15);
    Dark(page, c.points);
    ASSERT_TRUE(RemoveSpecks(page)) << c.name;
    for (const cv::Point& p : c.points) EXPECT_EQ(page.at<uint8_t>(p), c.removed ? 255 : 0) << c.name;
  }
}

TEST(RemoveSpecksTest, DarkMeansBelow125) {
  cv::Mat page = White(10, 10);
  // A five-pixel line whose middle is 125 is two regions of two: both go.
  Dark(page, {{1, 1}, {2, 1}, {4, 1}, {5, 1}});
  // Row 1, column 3 is the gap left in the line above. At 125 it is just not dark, so it parts the
  // line; at 124 the five would join and stay.
  page.at<uint8_t>(1, 3) = 125;
  // A five-pixel line of 124s stays.
  Dark(page, {{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}, 124);
  ASSERT_TRUE(RemoveSpecks(page));
  EXPECT_EQ(page.at<uint8_t>(1, 1), 255);
  EXPECT_EQ(page.at<uint8_t>(1, 5), 255);
  EXPECT_EQ(page.at<uint8_t>(1, 3), 125);  // not dark, not touched
  EXPECT_EQ(page.at<uint8_t>(5, 3), 124);
}

TEST(RemoveSpecksTest, RefusesPicturesWithMoreThanOneChannel) {
  cv::Mat colour(10, 10, CV_8UC3, cv::Scalar(255, 255, 255));
  colour.at<cv::Vec3b>(5, 5) = cv::Vec3b(0, 0, 0);
  cv::Mat before = colour.clone();
  EXPECT_FALSE(RemoveSpecks(colour));
  // The refusal must come before the first write, so the colour picture is compared with its copy.
  // An empty picture, by contrast, counts as success.
  EXPECT_EQ(cv::norm(colour, before, cv::NORM_INF), 0);
  cv::Mat empty;
  EXPECT_TRUE(RemoveSpecks(empty));
}

TEST(RemoveSpecksTest, APageSizedDarkRegionNeedsNoDeepStack) {
  // Nearly five million dark pixels form one region, which a fill calling itself once per
  // neighbour could follow to a depth the stack cannot hold. The count of 2 shows that nothing was
  // whitened.
  cv::Mat page(2000, 2500, CV_8UC1, cv::Scalar(0));
  page.at<uint8_t>(1000, 1000) = 255;
  page.at<uint8_t>(0, 2499) = 255;
  ASSERT_TRUE(RemoveSpecks(page));
  EXPECT_EQ(cv::countNonZero(page), 2);
}

TEST(RemoveSpecksTest, FillSpeckWhitensOnlyItsOwnRegion) {
  cv::Mat page = White(10, 10);
  Dark(page, {{1, 1}, {2, 2}, {7, 7}});
  // FillSpeck needs a zeroed map of the picture's size and marks the pixels it collects with 1.
  cv::Mat visited = cv::Mat::zeros(page.size(), CV_8UC1);
  mvcam::FillSpeck(cv::Point(1, 1), page, visited);
  EXPECT_EQ(page.at<uint8_t>(1, 1), 255);
  EXPECT_EQ(page.at<uint8_t>(2, 2), 255);
  EXPECT_EQ(page.at<uint8_t>(7, 7), 0);
  EXPECT_EQ(visited.at<uint8_t>(2, 2), 1);
  EXPECT_EQ(visited.at<uint8_t>(7, 7), 0);
}

}  // namespace

namespace {

// Every dark region collected whole with FillSpeck in column order, as a
// plain reading of the rule: what RemoveSpecks must give.
cv::Mat RemoveSpecksRegionByRegion(cv::Mat picture) {
  // Regions that stay remain dark, so without this map each of their pixels would start another
  // collection.
  cv::Mat visited = cv::Mat::zeros(picture.size(), CV_8UC1);
  for (int x = 0; x < picture.cols; ++x)
    for (int y = 0; y < picture.rows; ++y)
      if (picture.at<uint8_t>(y, x) < mvcam::kSpeckDarkBelow && !visited.at<uint8_t>(y, x))
        mvcam::FillSpeck(cv::Point(x, y), picture, visited);
  return picture;
}

TEST(RemoveSpecksTest, SameResultAsCollectingEveryRegionWhole) {
  cv::RNG rng(5);
  // At 0.02 a dark pixel has on average 0.16 dark neighbours out of eight, at 0.7 it has 5.6, so
  // lone specks and large joined regions both occur.
  for (double density : {0.02, 0.1, 0.3, 0.5, 0.7}) {
    cv::Mat picture(97, 131, CV_8UC1);
    for (int y = 0; y < picture.rows; ++y)
      for (int x = 0; x < picture.cols; ++x)
        picture.at<uint8_t>(y, x) = rng.uniform(0.0, 1.0) < density ? uint8_t(rng.uniform(0, 125)) : 200;
    // Passing a Mat by value still shares its pixels, so the clone keeps the picture intact for
    // RemoveSpecks below.
    const cv::Mat expected = RemoveSpecksRegionByRegion(picture.clone());
    ASSERT_TRUE(mvcam::RemoveSpecks(picture));
    EXPECT_EQ(cv::countNonZero(picture != expected), 0) << density;
  }
}

}  // namespace

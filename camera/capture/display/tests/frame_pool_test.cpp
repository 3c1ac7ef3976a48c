// The drawing worker's picture pool: a buffer is written over only when
// nobody else holds it.
#include "capture/display/frame_pool.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(FramePool, ABufferGivenBackIsUsedAgain) {
  mvcam::FramePool pool;
  // The returned Mat dies at the end of this statement, which frees the buffer. Only its address
  // is kept, for comparison.
  const uchar* first = pool.Take(4, 6, CV_8UC3).data;
  EXPECT_EQ(pool.Take(4, 6, CV_8UC3).data, first);
}

TEST(FramePool, HeldBuffersAreNeverHandedOutAgain) {
  mvcam::FramePool pool;
  std::vector<cv::Mat> held;
  for (int i = 0; i < 5; ++i) {
    cv::Mat m = pool.Take(4, 6, CV_8UC3);
    for (const cv::Mat& h : held) EXPECT_NE(m.data, h.data) << i;
    // A distinct value per buffer lets the last loop detect overlapping memory as well as equal
    // addresses.
    m.setTo(cv::Scalar::all(i));
    held.push_back(m);
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(held[i].at<cv::Vec3b>(3, 5)[0], i);
}

TEST(FramePool, ANewSizeOrTypeGetsAFittingBuffer) {
  mvcam::FramePool pool;
  pool.Take(4, 6, CV_8UC3);
  // Rows and columns swapped need equally many bytes, so matching by byte count alone would return
  // the wrong shape.
  cv::Mat other = pool.Take(6, 4, CV_8UC3);
  EXPECT_EQ(other.rows, 6);
  EXPECT_EQ(other.cols, 4);
  cv::Mat grey = pool.Take(6, 4, CV_8UC1);
  EXPECT_EQ(grey.type(), CV_8UC1);
}

}  // namespace

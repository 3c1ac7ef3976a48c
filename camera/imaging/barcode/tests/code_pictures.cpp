/*
 * Each picture maker writes its payload to a scratch file, runs a command-line encoder on it
 * through the shell and loads the PNG that comes out as one grey channel. The payload travels in a
 * file, so its bytes, NUL and quotes included, need no shell quoting. SideBySide joins such
 * pictures into one scene.
 */
#include "code_pictures.h"

#include <ck_test/test_env.h>
#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace mvcam_test {

namespace {

// Runs a tool whose arguments are our own scratch paths and fixed options.
cv::Mat RunTool(const std::string& command, const std::string& out) {
  const int rc = std::system((command + " >/dev/null 2>&1").c_str());
  // EXPECT is needed here: ASSERT returns without a value, which does not compile in a function
  // that returns a picture. After a failure the test goes on with whatever imread gives.
  EXPECT_EQ(rc, 0) << command;
  cv::Mat picture = cv::imread(out, cv::IMREAD_GRAYSCALE);
  EXPECT_FALSE(picture.empty()) << command;
  return picture;
}

std::string WriteData(const std::string& dir, const std::string& bytes) {
  const std::string path = dir + "/data.bin";
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the tool opens the path.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace

cv::Mat QrCode(const std::string& bytes) {
  const std::string dir = ck_test::MakeTempDir("qr");
  const std::string out = dir + "/code.png";
  return RunTool("qrencode -8 -s 6 -m 2 -r '" + WriteData(dir, bytes) + "' -o '" + out + "'", out);
}

cv::Mat KanjiQrCode(const std::string& shiftJisBytes) {
  const std::string dir = ck_test::MakeTempDir("qr");
  const std::string out = dir + "/code.png";
  return RunTool("qrencode -k -s 6 -m 2 -r '" + WriteData(dir, shiftJisBytes) + "' -o '" + out + "'", out);
}

cv::Mat ZintSymbol(const std::string& options, const std::string& data) {
  const std::string dir = ck_test::MakeTempDir("zint");
  const std::string out = dir + "/code.png";
  return RunTool("zint " + options + " --scale=3 -i '" + WriteData(dir, data) + "' -o '" + out + "'",
                 out);
}

// Margins are not shared: two pictures 100 wide with margin 40 take 360 columns, with 80 white
// ones between them.
cv::Mat SideBySide(const std::vector<cv::Mat>& pictures, int margin) {
  int rows = 0, cols = 0;
  for (const cv::Mat& p : pictures) {
    rows = std::max(rows, p.rows + 2 * margin);
    cols += p.cols + 2 * margin;
  }
  cv::Mat out(rows, cols, CV_8UC1, cv::Scalar(255));
  int x = 0;
  for (const cv::Mat& p : pictures) {
    // The region has the picture's size and, for 8-bit grey input, its type, so copyTo writes
    // straight into `out`.
    p.copyTo(out(cv::Rect(x + margin, margin, p.cols, p.rows)));
    x += p.cols + 2 * margin;
  }
  return out;
}

}  // namespace mvcam_test

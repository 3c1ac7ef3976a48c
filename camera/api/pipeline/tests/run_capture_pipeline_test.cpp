// Whole captures: which frame is taken, the order of the steps, the codes
// that end a capture, and the file each setting combination writes.
#include "api/pipeline/run_capture_pipeline.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <ck_test/test_env.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "api/frame/error_codes.h"
#include "desk_photo.h"
#include "page_files.h"
#include "scripted_capture_holder.h"

namespace {

using namespace mvcam_test;
using mvcam::DeviceSettings;
using mvcam::RunCapturePipeline;
namespace err = mvcam::err;

// Each test gets its own folder and a 1280 x 960 desk photo as the display frame. Camera size and
// slot size start equal, so the scale factors are 1 and a written picture keeps the size its cut
// gave it until a test changes one of them.
class RunCapturePipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes first so that the sizes set below stand, whatever it stores.
    mvcam::ResetDeviceSettings(settings_);
    settings_.width = 1280;
    settings_.height = 960;
    holder_.displayFrame = photo_.frame;
    holder_.sourceWidth = 1280;
    holder_.sourceHeight = 960;
  }
  std::string dir_ = ck_test::MakeTempDir("capture");
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Returns the pipeline's code, 0 for success. The settings are read at the call, so a test
  // changes them between captures.
  int Capture(const std::string& name) { return RunCapturePipeline(&holder_, Wide(Path(name)).c_str(), settings_); }

  DeskPhoto photo_ = MakeDeskPhoto(cv::Size(1280, 960));
  ScriptedCaptureHolder holder_;
  DeviceSettings settings_;
};

TEST_F(RunCapturePipelineTest, NoHolderOrNoFrame) {
  EXPECT_EQ(RunCapturePipeline(nullptr, Wide(Path("a.jpg")).c_str(), settings_), err::kNotStarted);
  // With a holder present but no picture, the capture ends with a different code and must leave no
  // file behind.
  holder_.displayFrame = cv::Mat();
  EXPECT_EQ(Capture("a.jpg"), err::kEmptyImage);
  EXPECT_FALSE(FileExists(Path("a.jpg")));
}

TEST_F(RunCapturePipelineTest, StillOutputFrameWhenTheSlotRunsOnIt) {
  // The still frame is 640 x 480 and the display frame 1280 x 960, so the size of the written file
  // tells which one was taken, besides the fetch counters.
  holder_.sourceFrame = cv::Mat(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
  holder_.sourceWidth = 640;
  holder_.sourceHeight = 480;
  settings_.width = 640;
  settings_.height = 480;
  settings_.stillPinChosen = true;
  ASSERT_EQ(Capture("still.png"), 0);
  EXPECT_EQ(holder_.sourceFetches, 1);
  EXPECT_EQ(holder_.displayFetches, 0);
  EXPECT_EQ(cv::imread(Path("still.png")).size(), cv::Size(640, 480));
  // Camera and slot are both still 640 x 480, a factor of 1, so the larger preview frame is
  // written at its own size: scaling follows the ratio of those two sizes, not the frame's.
  settings_.stillPinChosen = false;
  ASSERT_EQ(Capture("preview.png"), 0);
  EXPECT_EQ(holder_.displayFetches, 1);
  EXPECT_EQ(cv::imread(Path("preview.png")).size(), cv::Size(1280, 960));
}

// Runs one capture for each row. A colour mode other than 0 together with perspective or enhance
// is refused in the rows that try it, and a bad cut type wins over a bad extension.
TEST_F(RunCapturePipelineTest, SettingCombinationsAndTheirCodes) {
  struct Case {
    const char* name;
    int colorMode, cutPageType, perspective, enhance;
    int code;
  } cases[] = {
      {"plain.jpg", 0, 0, 0, 0, 0},
      {"grey.jpg", 1, 0, 0, 0, 0},
      {"bw.tif", 2, 0, 0, 0, 0},
      {"auto.jpg", 0, 1, 0, 0, 0},
      {"box.jpg", 0, 2, 0, 0, 0},
      {"face.jpg", 0, 3, 0, 0, 0},
      {"face4.jpg", 0, 4, 0, 0, 0},
      {"straight.jpg", 0, 0, 1, 0, 0},
      {"straight_cut.jpg", 0, 1, 1, 0, 0},
      {"enhanced.jpg", 0, 1, 0, 1, 0},
      {"all.pdf", 0, 1, 1, 1, 0},
      {"bw_auto.pdf", 2, 1, 0, 0, 0},
      {"grey_straight.jpg", 1, 0, 1, 0, err::kPerspectiveNeedsColour},
      {"bw_straight.jpg", 2, 1, 1, 0, err::kPerspectiveNeedsColour},
      {"bw_enhanced.jpg", 2, 0, 0, 1, err::kEnhanceNeedsColour},
      {"grey_enhanced.jpg", 1, 1, 0, 1, err::kEnhanceNeedsColour},
      {"bad_cut.jpg", 0, 5, 0, 0, err::kBadCutPageType},
      {"bad_cut_first.txt", 0, 5, 0, 0, err::kBadCutPageType},  // the cut fails before the file step
      {"no_extension", 0, 0, 0, 0, err::kBadFileType},
      {"odd_mode.jpg", 7, 0, 0, 0, 0},  // a colour mode stored unchecked passes the picture on
  };
  // One 200 x 200 box serves the box row and both face rows; its edges are left, top, right,
  // bottom.
  holder_.cropBox = RECT{100, 50, 300, 250};
  for (const Case& c : cases) {
    // The settings are shared by all rows, so each row sets all four fields and nothing carries
    // over from the one before.
    settings_.colorMode = c.colorMode;
    settings_.cutPageType = c.cutPageType;
    settings_.perspective = static_cast<uint8_t>(c.perspective);
    settings_.enhance = c.enhance;
    EXPECT_EQ(Capture(c.name), c.code) << c.name;
    // File names are unique in the table, so a file found here can only come from this row, and a
    // failed row must have written none.
    EXPECT_EQ(FileExists(Path(c.name)), c.code == 0) << c.name;
  }
  // Unchanged reading keeps the file's own channel count; the default would turn a grey file into
  // three channels.
  EXPECT_EQ(cv::imread(Path("plain.jpg"), cv::IMREAD_UNCHANGED).channels(), 3);
  EXPECT_EQ(cv::imread(Path("grey.jpg"), cv::IMREAD_UNCHANGED).channels(), 1);
  EXPECT_EQ(cv::imread(Path("box.jpg")).size(), cv::Size(200, 200));
  // The face cut is wider than its box: 200 x 1.5 = 300 on each side.
  EXPECT_EQ(cv::imread(Path("face.jpg")).size(), cv::Size(300, 300));
  std::vector<TiffPage> bw = ReadTiff(Path("bw.tif"));
  ASSERT_EQ(bw.size(), 1u);
  EXPECT_EQ(bw[0].bitsPerSample, 1);
  // The photo's known page corners give the expected size, and the detected cut may differ from it
  // by a tenth in height.
  cv::Size page = CornerSpan(photo_.corners);
  cv::Mat autoCut = cv::imread(Path("auto.jpg"));
  EXPECT_NEAR(autoCut.rows, page.height, page.height * 0.1);
}

TEST_F(RunCapturePipelineTest, StepsRunInOrder) {
  // Perspective, then the crop box cuts the straightened page, then the
  // cut picture is scaled from the camera's size to the slot's.
  settings_.perspective = 1;
  settings_.cutPageType = 2;
  holder_.cropBox = RECT{10, 20, 110, 70};
  settings_.width = 2560;
  settings_.height = 1920;
  // The 100 x 50 box is cut first, then scaled by 2560 / 1280 = 2 and 1920 / 960 = 2, giving 200 x
  // 100. Scaling before the cut would leave 100 x 50.
  ASSERT_EQ(Capture("ordered.png"), 0);
  EXPECT_EQ(cv::imread(Path("ordered.png")).size(), cv::Size(200, 100));

  // The landscape flag is taken from the frame before any step: an upright
  // frame gets the factors swapped even after a landscape cut.
  holder_.displayFrame = cv::Mat(640, 480, CV_8UC3, cv::Scalar(200, 200, 200));
  holder_.sourceWidth = 640;
  holder_.sourceHeight = 480;
  settings_.perspective = 0;
  settings_.width = 1280;  // fx = 2
  settings_.height = 1440;  // fy = 3
  holder_.cropBox = RECT{0, 0, 100, 50};
  ASSERT_EQ(Capture("upright.png"), 0);
  // With the factors swapped, 100 x 3 = 300 and 50 x 2 = 100. Unswapped they would give 200 x 150,
  // so unequal factors are what makes this check tell the two apart.
  EXPECT_EQ(cv::imread(Path("upright.png")).size(), cv::Size(300, 100));
}

TEST_F(RunCapturePipelineTest, ColourPageStraightenedToJpeg) {
  settings_.perspective = 1;
  ASSERT_EQ(Capture("page.jpg"), 0);
  cv::Mat page = cv::imread(Path("page.jpg"));
  double ratio = static_cast<double>(page.rows) / page.cols;
  // The square root of 2 is the height to width ratio of an A-series sheet, which the tilted page
  // must regain once straightened.
  EXPECT_NEAR(ratio, std::sqrt(2.0), 0.1);
  // Paper fills the page: the desk is gone.
  cv::Scalar mean = cv::mean(page);
  EXPECT_GT(mean[0], 150);
}

// The README's demo: the desk photo its virtual camera films, cut and
// saved black and white as the demo saves it. The page comes out with
// clean edges: no sliver of desk or shadow inside the cut turns into ink
// along them.
TEST_F(RunCapturePipelineTest, BlackAndWhitePageOfTheDemoHasCleanEdges) {
  std::string font;
  // The format prints only the font's path, without a line break, so the pieces read can be joined
  // and used as an argument as they are.
  if (FILE* fc = popen("fc-match -f '%{file}' 'Liberation Serif'", "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, fc)) font += buffer;
    pclose(fc);
  }
  const std::string photo = Path("desk.jpg");
  ASSERT_EQ(std::system(("'" + ck_test::BinDir() + "/make_desk_photo' '" + font + "' '" + photo + "'").c_str()), 0);
  holder_.displayFrame = cv::imread(photo, cv::IMREAD_COLOR);
  ASSERT_FALSE(holder_.displayFrame.empty());
  // Equal camera and slot sizes keep the factor at 1, so no resampling can blur or shift the
  // page's edges before they are checked.
  holder_.sourceWidth = settings_.width = holder_.displayFrame.cols;
  holder_.sourceHeight = settings_.height = holder_.displayFrame.rows;
  settings_.cutPageType = 1;
  settings_.colorMode = 2;
  // PNG is lossless, so any dark pixel found below was made by the pipeline and not by the file
  // format.
  ASSERT_EQ(Capture("page_bw.png"), 0);
  const cv::Mat page = cv::imread(Path("page_bw.png"), cv::IMREAD_GRAYSCALE);
  ASSERT_FALSE(page.empty());
  // The form's print keeps well inside 3 % of the page's size.
  const int bandX = page.cols * 3 / 100, bandY = page.rows * 3 / 100;
  const cv::Mat ink = page < 125;
  // Each band runs the full length of its side, so ink in a corner is reported for both sides. A
  // page 1000 pixels wide has side bands of 30 columns.
  EXPECT_EQ(cv::countNonZero(ink(cv::Rect(0, 0, bandX, page.rows))), 0) << "left";
  EXPECT_EQ(cv::countNonZero(ink(cv::Rect(page.cols - bandX, 0, bandX, page.rows))), 0) << "right";
  EXPECT_EQ(cv::countNonZero(ink(cv::Rect(0, 0, page.cols, bandY))), 0) << "top";
  EXPECT_EQ(cv::countNonZero(ink(cv::Rect(0, page.rows - bandY, page.cols, bandY))), 0) << "bottom";
  // The print itself is there.
  EXPECT_GT(cv::countNonZero(ink), page.total() / 100);
}

// The combined capture takes the composed picture and ignores the perspective setting, while the
// colour mode still applies.
TEST(RunCombinedCapturePipelineTest, ComposedPictureAndNoPerspective) {
  std::string dir = ck_test::MakeTempDir("combined");
  ScriptedCaptureHolder holder;
  // The display frame is black and the composed one is not, so a mix-up would show in the pixel
  // value as well as in the counters.
  holder.displayFrame = cv::Mat(480, 640, CV_8UC3, cv::Scalar(0, 0, 0));
  holder.composedFrame = cv::Mat(480, 640, CV_8UC3, cv::Scalar(10, 200, 30));
  holder.sourceWidth = 640;
  holder.sourceHeight = 480;
  DeviceSettings settings;
  mvcam::ResetDeviceSettings(settings);
  settings.width = 640;
  settings.height = 480;
  settings.perspective = 1;
  settings.colorMode = 1;  // would end a perspective step with 806
  std::string path = dir + "/combined.png";
  ASSERT_EQ(mvcam::RunCombinedCapturePipeline(&holder, Wide(path).c_str(), settings), 0);
  EXPECT_EQ(holder.composedFetches, 1);
  EXPECT_EQ(holder.displayFetches, 0);
  cv::Mat written = cv::imread(path, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(written.channels(), 1);
  // The weights follow blue, green, red order: 1.14 + 117.4 + 8.97 = 127.51, which rounds to 128.
  // The picture is one flat colour, so a single pixel is enough.
  EXPECT_EQ(written.at<uint8_t>(0, 0), cv::saturate_cast<uint8_t>(0.114 * 10 + 0.587 * 200 + 0.299 * 30));
  holder.composedFrame = cv::Mat();
  EXPECT_EQ(mvcam::RunCombinedCapturePipeline(&holder, Wide(path).c_str(), settings), err::kEmptyImage);
  EXPECT_EQ(mvcam::RunCombinedCapturePipeline(nullptr, Wide(path).c_str(), settings), err::kNotStarted);
}

// The face capture works on a frame handed in by the caller and takes only the crop box and camera
// size from the holder.
TEST(RunFaceCapturePipelineTest, CutsTheFaceSquareOfTheGivenFrameScalesAndWrites) {
  std::string dir = ck_test::MakeTempDir("face");
  ScriptedCaptureHolder holder;
  holder.cropBox = RECT{100, 50, 300, 250};
  holder.sourceWidth = 640;
  holder.sourceHeight = 480;
  DeviceSettings settings;
  mvcam::ResetDeviceSettings(settings);
  settings.cutPageType = 4;
  settings.width = 1280;  // twice the camera's size
  settings.height = 960;
  settings.colorMode = 1;      // not a step of the face capture
  settings.perspective = 1;    // nor this
  cv::Mat frame(480, 640, CV_8UC3, cv::Scalar(10, 200, 30));
  std::string path = dir + "/MVTemp/face.jpg";  // the folder is made
  ASSERT_EQ(mvcam::RunFaceCapturePipeline(&holder, frame, Wide(path).c_str(), settings), 0);
  EXPECT_EQ(holder.displayFetches + holder.sourceFetches + holder.composedFetches, 0) << "the frame is the caller's";
  cv::Mat written = cv::imread(path, cv::IMREAD_UNCHANGED);
  // The square shares the box's centre (200, 150); 150 less on each axis gives its corner at (50,
  // 0).
  EXPECT_EQ(written.size(), cv::Size(600, 600));  // the 300 x 300 square at (50, 0), scaled by 2
  // Three channels show that the grey colour mode was not applied.
  EXPECT_EQ(written.channels(), 3);

  // Each call below breaks one thing and leaves the rest valid, so the code names that cause. The
  // cut type is spoiled last because it stays in the settings.
  EXPECT_EQ(mvcam::RunFaceCapturePipeline(&holder, cv::Mat(), Wide(path).c_str(), settings), err::kEmptyImage);
  EXPECT_EQ(mvcam::RunFaceCapturePipeline(nullptr, frame, Wide(path).c_str(), settings), err::kNotStarted);
  EXPECT_EQ(mvcam::RunFaceCapturePipeline(&holder, frame, Wide(dir + "/face").c_str(), settings), err::kBadFileType);
  settings.cutPageType = 9;
  EXPECT_EQ(mvcam::RunFaceCapturePipeline(&holder, frame, Wide(path).c_str(), settings), err::kBadCutPageType);
}

}  // namespace

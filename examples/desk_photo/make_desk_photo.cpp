// make_desk_photo FONT OUTPUT [WIDTH HEIGHT]
//
// Draws the picture that the demo's virtual document camera films: a
// printed form, set in FONT, lying on a wooden desk and photographed from a
// little to the side, with its shadow and lamp light that falls off across
// the desk. OUTPUT is written by its extension (JPEG or PNG).
#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// An A4 sheet at 150 dots per inch.
constexpr int kPageWidth = 1240, kPageHeight = 1754;

// PrintedForm draws these strings one per line and does no wrapping, so the breaks are set by
// hand. At text height 32 a line has the 1000 pixels between the margins (1240 - 2 * 120), and a
// longer one would run past the right margin.
const char* const kParagraph[] = {
    "The applicant named below asks the branch to open a current account",
    "in his or her own name and confirms that the particulars given on this",
    "form are complete and correct. The branch may verify them against the",
    "resident identity card presented at the counter and keep a copy of it",
    "together with this form for as long as the account remains open.",
};

// Each label gets a row with an empty box whose left edge is 380 pixels from the margin. A longer
// label would run into its box.
const char* const kFields[] = {"Name", "Identity card number", "Address", "Telephone", "Occupation"};

// (x, y) is the top left of the text.
void Text(cv::Ptr<cv::freetype::FreeType2>& font, cv::Mat& page, const std::string& text, int x, int y,
          int height) {
  // Thickness -1 fills the glyphs instead of tracing their outlines.
  font->putText(page, text, cv::Point(x, y), height, cv::Scalar(25, 25, 25), -1, cv::LINE_AA, false);
}

// The layout runs down the page through y. The paragraph starts at 340 and its five lines end at
// 580, the boxes start at 650 and end their rows at 1200, and the signature row sits at 1250. The
// footer is placed from the bottom edge, at 1614, so about 360 pixels are left for further lines
// or fields before the two meet.
cv::Mat PrintedForm(cv::Ptr<cv::freetype::FreeType2>& font) {
  cv::Mat page(kPageHeight, kPageWidth, CV_8UC3, cv::Scalar(246, 248, 249));
  cv::Scalar ink(40, 40, 40);
  int left = 120, right = kPageWidth - 120;
  Text(font, page, "Northbank Savings", left, 130, 64);
  Text(font, page, "Application for a Current Account", left, 215, 44);
  cv::line(page, cv::Point(left, 290), cv::Point(right, 290), ink, 3);
  int y = 340;
  for (const char* line : kParagraph) {
    Text(font, page, line, left, y, 32);
    y += 48;
  }
  y += 70;
  for (const char* field : kFields) {
    // The boxes reach from x = 500 to the right margin at 1120, which makes them 620 wide.
    cv::rectangle(page, cv::Rect(left + 380, y, right - left - 380, 62), ink, 2);
    Text(font, page, field, left, y + 2, 34);
    y += 110;
  }
  y += 50;
  Text(font, page, "Date", left, y, 34);
  cv::line(page, cv::Point(left + 110, y + 38), cv::Point(left + 480, y + 38), ink, 2);
  Text(font, page, "Signature", left + 560, y, 34);
  cv::line(page, cv::Point(left + 730, y + 38), cv::Point(right, y + 38), ink, 2);
  Text(font, page, "Form 12-A   Page 1 of 1", left, kPageHeight - 140, 28);
  return page;
}

// Sums three sine waves into a grain value between -25 and 25 (14 + 7 + 4) and tints it brown, in
// OpenCV's blue, green, red order. Red then stays within 104 plus or minus 27.5, so no channel is
// clipped. The two phases are the first draws from the shared generator, and taking more or fewer
// here would also change the noise in LampLight.
cv::Mat WoodenDesk(cv::Size size, std::mt19937& random) {
  cv::Mat desk(size, CV_8UC3);
  std::uniform_real_distribution<double> phase(0, 2 * CV_PI);
  double p1 = phase(random), p2 = phase(random);
  for (int y = 0; y < size.height; ++y) {
    auto* row = desk.ptr<cv::Vec3b>(y);
    for (int x = 0; x < size.width; ++x) {
      // The first term gives broad bands about 140 rows apart, bent by the slow inner sine over x.
      // The second adds fine lines about 30 rows apart.
      double grain = 14 * std::sin(y * 0.045 + 4 * std::sin(x * 0.0021 + p1)) +
                     7 * std::sin(y * 0.21 + x * 0.0013 + p2) + 4 * std::sin(x * 0.011 + y * 0.003);
      row[x] = cv::Vec3b(cv::saturate_cast<uint8_t>(38 + grain * 0.45), cv::saturate_cast<uint8_t>(68 + grain * 0.8),
                         cv::saturate_cast<uint8_t>(104 + grain * 1.1));
    }
  }
  return desk;
}

// Returns the corners as far left, far right, near right, near left. main pairs them by position
// with the corners of the flat page, so a new order here would twist or mirror the form. The size
// follows from the frame height alone: 1944 rows give a page about 1672 high and 1182 wide at its
// near edge.
std::vector<cv::Point2f> PageCorners(cv::Size frame) {
  // The page fills most of the height; its far edge is narrower (the camera
  // looks at it a little from the front) and it lies turned by 4 degrees.
  float height = frame.height * 0.86f, width = height * kPageWidth / kPageHeight;
  float nearHalf = width * 0.5f, farHalf = nearHalf * 0.93f, halfHeight = height * 0.5f;
  cv::Point2f centre(frame.width * 0.5f, frame.height * 0.5f);
  // Image y grows downwards, so the negative angle lifts the right side of the page, a
  // counter-clockwise turn to the viewer.
  double turn = -4.0 * CV_PI / 180.0;
  auto place = [&](float x, float y) {
    return cv::Point2f(static_cast<float>(centre.x + x * std::cos(turn) - y * std::sin(turn)),
                       static_cast<float>(centre.y + x * std::sin(turn) + y * std::cos(turn)));
  };
  return {place(-farHalf, -halfHeight), place(farHalf, -halfHeight), place(nearHalf, halfHeight),
          place(-nearHalf, halfHeight)};
}

// Darkens the desk under a copy of the page outline moved 18 pixels right and 22 down. It has to
// run before the page is drawn, because the page then covers the middle and leaves just the soft
// rim showing.
void CastShadow(cv::Mat& desk, const std::vector<cv::Point2f>& corners) {
  cv::Mat shadow(desk.size(), CV_32FC1, cv::Scalar(0));
  std::vector<cv::Point> moved;
  for (const cv::Point2f& c : corners) moved.emplace_back(cvRound(c.x + 18), cvRound(c.y + 22));
  cv::fillConvexPoly(shadow, moved, cv::Scalar(0.45), cv::LINE_AA);
  // With a zero kernel size OpenCV works out the kernel from the sigma of 14.
  cv::GaussianBlur(shadow, shadow, cv::Size(0, 0), 14);
  cv::Mat lit;
  desk.convertTo(lit, CV_32FC3);
  std::vector<cv::Mat> planes;
  cv::split(lit, planes);
  // The mask has one channel, so the colour planes are multiplied one at a time. At the full depth
  // of 0.45 a red value of 104 drops to about 57.
  for (cv::Mat& plane : planes) plane = plane.mul(1.0 - shadow);
  cv::merge(planes, lit);
  lit.convertTo(desk, CV_8UC3);
}

// Works in floating point because the gain can exceed 1 and the noise can be negative; converting
// back to 8 bits rounds and clips to 0..255.
void LampLight(cv::Mat& frame, std::mt19937& random) {
  // Brightest above the upper left, a quarter darker in the far corner,
  // plus a little sensor noise.
  cv::Mat lit;
  frame.convertTo(lit, CV_32FC3);
  cv::Point2f lamp(frame.cols * 0.2f, frame.rows * 0.1f);
  float reach = std::hypot(static_cast<float>(frame.cols), static_cast<float>(frame.rows));
  std::normal_distribution<float> noise(0.0f, 2.0f);
  for (int y = 0; y < frame.rows; ++y) {
    auto* row = lit.ptr<cv::Vec3f>(y);
    for (int x = 0; x < frame.cols; ++x) {
      float d = std::hypot(x - lamp.x, y - lamp.y) / reach;
      // The gain falls with the square of the distance, as a share of the frame diagonal: 1.04 at
      // the lamp, 0.965 at half a diagonal.
      float gain = 1.04f - 0.30f * d * d;
      // One draw serves all three channels, so the noise changes brightness and not hue.
      float n = noise(random);
      row[x] = cv::Vec3f(row[x][0] * gain + n, row[x][1] * gain + n, row[x][2] * gain + n);
    }
  }
  lit.convertTo(frame, CV_8UC3);
}

}  // namespace

// Builds the scene from back to front: desk, shadow, page, then light and blur over the whole.
// Wrong arguments exit with 2, drawing or writing failures with 1.
int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s FONT OUTPUT [WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  cv::Size frame(2592, 1944);
  if (argc == 5) frame = cv::Size(std::atoi(argv[3]), std::atoi(argv[4]));
  // atoi turns text that is not a number into 0, so this check also catches a mistyped size.
  if (frame.width < 320 || frame.height < 240) {
    std::fprintf(stderr, "make_desk_photo: the picture must be at least 320 x 240\n");
    return 2;
  }
  try {
    cv::Ptr<cv::freetype::FreeType2> font = cv::freetype::createFreeType2();
    font->loadFontData(argv[1], 0);
    // The fixed seed makes repeated runs of one build draw the same picture. WoodenDesk and
    // LampLight take from this generator in turn, so the order of those calls is part of the
    // result.
    std::mt19937 random(20240612);
    cv::Mat page = PrintedForm(font);
    cv::Mat desk = WoodenDesk(frame, random);
    std::vector<cv::Point2f> corners = PageCorners(frame);
    CastShadow(desk, corners);
    std::vector<cv::Point2f> flat = {{0, 0},
                                     {static_cast<float>(kPageWidth), 0},
                                     {static_cast<float>(kPageWidth), static_cast<float>(kPageHeight)},
                                     {0, static_cast<float>(kPageHeight)}};
    cv::Mat transform = cv::getPerspectiveTransform(flat, corners);
    // The transparent border keeps the desk pixels that lie outside the page. The desk must
    // already have the frame's size and the page's pixel type, or OpenCV would allocate a new
    // image and lose the wood and shadow.
    cv::warpPerspective(page, desk, transform, frame, cv::INTER_AREA, cv::BORDER_TRANSPARENT);
    LampLight(desk, random);
    // The blur comes last so that the page edges, print and noise all soften together, as through
    // one lens.
    cv::GaussianBlur(desk, desk, cv::Size(3, 3), 0.8);
    if (!cv::imwrite(argv[2], desk, {cv::IMWRITE_JPEG_QUALITY, 92})) {
      std::fprintf(stderr, "make_desk_photo: cannot write %s\n", argv[2]);
      return 1;
    }
  } catch (const cv::Exception& e) {
    std::fprintf(stderr, "make_desk_photo: %s\n", e.what());
    return 1;
  }
  return 0;
}

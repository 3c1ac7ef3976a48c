#include "imaging/barcode/barcode_reader.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <map>

#include "code_pictures.h"
#include "imaging/barcode/flatten_background.h"

namespace {

constexpr int kFilterBase = 131;
constexpr int kOffset = 30;

bool Read(std::vector<std::string>& results, const cv::Mat& picture, bool asIs = true) {
  return mvcam::RecognizeBarcodes(results, picture, kFilterBase, kOffset, asIs);
}

// GBK bytes as UTF-8, as a caller reading them in the ANSI code page would.
std::string GbkToUtf8(const std::string& gbk) {
  iconv_t cd = iconv_open("UTF-8", "GBK");
  EXPECT_NE(cd, (iconv_t)-1);
  std::string out(gbk.size() * 4, '\0');
  char* in = const_cast<char*>(gbk.data());
  size_t inLeft = gbk.size();
  char* o = out.data();
  size_t outLeft = out.size();
  const size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  EXPECT_NE(rc, size_t(-1));
  out.resize(out.size() - outLeft);
  return out;
}

TEST(RecognizeBarcodes, TwoSymbolsGiveFourEntries) {
  const cv::Mat picture = mvcam_test::SideBySide(
      {mvcam_test::QrCode("COUNTER-7"), mvcam_test::ZintSymbol("-b 20", "CK-2024-0042")});
  std::vector<std::string> results;
  ASSERT_TRUE(Read(results, picture));
  ASSERT_EQ(results.size(), 4u);
  // Pairs of type name and text; the library decides which comes first.
  std::map<std::string, std::string> byType = {{results[0], results[1]}, {results[2], results[3]}};
  EXPECT_EQ(byType["QR-Code"], "COUNTER-7");
  EXPECT_EQ(byType["CODE-128"], "CK-2024-0042");
}

TEST(RecognizeBarcodes, NothingToReadGivesFalseAndAnEmptyList) {
  std::vector<std::string> results = {"stale"};
  EXPECT_FALSE(Read(results, cv::Mat(400, 600, CV_8UC3, cv::Scalar(240, 240, 240))));
  EXPECT_TRUE(results.empty());
  results = {"stale"};
  EXPECT_FALSE(Read(results, cv::Mat()));
  EXPECT_TRUE(results.empty());
  EXPECT_FALSE(Read(results, cv::Mat(), false));
}

// A pale QR code boxed in by heavy black rules, as on a form photographed
// under glare: the rules' strong edges hide the faint ones from the
// library, while the flattened picture makes every edge equally strong.
cv::Mat WashedOutForm() {
  const cv::Mat code = mvcam_test::QrCode("WASHED-OUT-0001");
  cv::Mat pale;
  cv::resize(code, pale, cv::Size(), 8.0 / 6.0, 8.0 / 6.0, cv::INTER_NEAREST);
  pale.convertTo(pale, CV_8U, (250 - 217) / 255.0, 217);
  cv::Mat page(1200, 1600, CV_8UC1, cv::Scalar(250));
  const cv::Rect at(600, 400, pale.cols, pale.rows);
  pale.copyTo(page(at));
  for (int k = 0; k < 3; ++k) {
    const int gap = 12 * (k + 1);
    cv::rectangle(page, cv::Rect(at.x - gap, at.y - 20, 5, at.height + 40), 0, cv::FILLED);
    cv::rectangle(page, cv::Rect(at.br().x + gap - 5, at.y - 20, 5, at.height + 40), 0, cv::FILLED);
    cv::rectangle(page, cv::Rect(at.x - 20, at.y - gap, at.width + 40, 5), 0, cv::FILLED);
    cv::rectangle(page, cv::Rect(at.x - 20, at.br().y + gap - 5, at.width + 40, 5), 0, cv::FILLED);
  }
  cv::Mat colour;
  cv::cvtColor(page, colour, cv::COLOR_GRAY2BGR);
  return colour;
}

TEST(RecognizeBarcodes, WashedOutCodeIsReadOnlyThroughFlattening) {
  const cv::Mat form = WashedOutForm();
  std::vector<std::string> results;
  EXPECT_FALSE(Read(results, form, true));
  EXPECT_TRUE(results.empty());
  ASSERT_TRUE(Read(results, form, false));
  EXPECT_EQ(results, (std::vector<std::string>{"QR-Code", "WASHED-OUT-0001"}));
}

TEST(RecognizeBarcodes, GbkQrBytesComeBackUnchanged) {
  const std::string gbk = "\xD6\xD0\xCE\xC4\xB2\xE2\xCA\xD4";  // 中文测试
  std::vector<std::string> results;
  ASSERT_TRUE(Read(results, mvcam_test::SideBySide({mvcam_test::QrCode(gbk)})));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1], gbk);
  EXPECT_EQ(GbkToUtf8(results[1]), "\xE4\xB8\xAD\xE6\x96\x87\xE6\xB5\x8B\xE8\xAF\x95");
}

TEST(RecognizeBarcodes, QrTextFollowsTheTextRules) {
  struct {
    const char* what;
    cv::Mat code;
    std::string text;
  } cases[] = {
      {"UTF-8 without ECI keeps its bytes and loses the byte-order mark",
       mvcam_test::QrCode("\xEF\xBB\xBFhello \xE4\xB8\xAD"), "hello \xE4\xB8\xAD"},
      {"ECI 26 is UTF-8", mvcam_test::ZintSymbol("-b 58 --eci=26", "UTF8 \xE4\xB8\xAD\xE6\x96\x87"),
       "UTF8 \xE4\xB8\xAD\xE6\x96\x87"},
      {"ECI 20 Shift-JIS comes back as UTF-8",
       mvcam_test::ZintSymbol("-b 58 --eci=20", "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"),
       "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"},
      {"ECI 3 Latin-1 comes back as UTF-8", mvcam_test::ZintSymbol("-b 58 --eci=3", "caf\xC3\xA9"),
       "caf\xC3\xA9"},
      {"GS1: %% is % and FNC1 is GS",
       mvcam_test::ZintSymbol("-b 58 --gs1", "[10]AB%12[21]XY"), "10AB%12\x1D" "21XY"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> results;
    ASSERT_TRUE(Read(results, mvcam_test::SideBySide({c.code}))) << c.what;
    EXPECT_EQ(results, (std::vector<std::string>{"QR-Code", c.text})) << c.what;
  }
}

// Kanji-mode segments are Shift JIS: they come back as UTF-8, whichever
// encoder made the code and whatever other segments it holds; the byte
// segments beside them keep the rule for unlabelled bytes (GBK read into
// UTF-8 so that the text is one encoding).
TEST(RecognizeBarcodes, KanjiModeSegmentsAreShiftJis) {
  const std::string nihongo = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 日本語
  const std::string tesuto = "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88";   // テスト
  struct {
    const char* what;
    cv::Mat code;
    std::string text;
  } cases[] = {
      {"kanji alone (qrencode)", mvcam_test::KanjiQrCode("\x93\xFA\x96\x7B\x8C\xEA"), nihongo},
      {"kanji, letters and digits (qrencode)",
       mvcam_test::KanjiQrCode("\x93\xFA\x96\x7B\x8C\xEA" "ABC-123 " "\x83\x65\x83\x58\x83\x67"),
       nihongo + "ABC-123 " + tesuto},
      {"kanji without ECI (zint)", mvcam_test::ZintSymbol("-b 58", nihongo + tesuto), nihongo + tesuto},
      {"a long text of kanji (zint)", mvcam_test::ZintSymbol("-b 58", [&] {
         std::string t;
         for (int i = 0; i < 40; ++i) t += nihongo + tesuto;
         return t;
       }()),
       [&] {
         std::string t;
         for (int i = 0; i < 40; ++i) t += nihongo + tesuto;
         return t;
       }()},
  };
  for (const auto& c : cases) {
    std::vector<std::string> results;
    ASSERT_TRUE(Read(results, mvcam_test::SideBySide({c.code}))) << c.what;
    EXPECT_EQ(results, (std::vector<std::string>{"QR-Code", c.text})) << c.what;
  }
}

TEST(RecognizeBarcodes, StructuredAppendGroups) {
  std::vector<cv::Mat> parts;
  for (int i = 1; i <= 3; ++i)
    parts.push_back(mvcam_test::ZintSymbol("-b 58 --structapp=" + std::to_string(i) + ",3,7",
                                           "part" + std::to_string(i) + "-"));
  std::vector<std::string> results;
  ASSERT_TRUE(Read(results, mvcam_test::SideBySide(parts)));
  EXPECT_EQ(results, (std::vector<std::string>{"QR-Code", "part1-part2-part3-"}));
  // A group with a code missing: each run of parts read gives its own
  // text, never an empty one (the first part missing left a text that
  // starts with a gap).
  const struct {
    std::vector<int> shown;
    std::vector<std::string> results;
  } cases[] = {
      {{0, 2}, {"QR-Code", "part1-", "QR-Code", "part3-"}},
      {{1, 2}, {"QR-Code", "part2-part3-"}},
      {{1}, {"QR-Code", "part2-"}},
  };
  for (auto& c : cases) {
    std::vector<cv::Mat> shown;
    for (int i : c.shown) shown.push_back(parts[static_cast<size_t>(i)]);
    const bool read = Read(results, mvcam_test::SideBySide(shown));
    std::string seen;
    for (const std::string& r : results) seen += "[" + r + "]";
    ASSERT_TRUE(read) << c.shown.size();
    EXPECT_EQ(results.size(), c.results.size()) << seen;
    for (const std::string& expected : c.results)
      EXPECT_NE(std::find(results.begin(), results.end(), expected), results.end()) << expected << " in " << seen;
    for (const std::string& got : results) EXPECT_FALSE(got.empty());
  }
}

TEST(RecognizeBarcodes, ColourPicturesUseBlueGreenRedWeights) {
  // Blue modules on an orange-red ground: dark against light with the
  // blue-green-red weights, the same grey with the weights swapped.
  const cv::Mat code = mvcam_test::SideBySide({mvcam_test::QrCode("BGR-WEIGHTS")});
  cv::Mat colour(code.size(), CV_8UC3);
  colour.setTo(cv::Scalar(0, 80, 255));
  colour.setTo(cv::Scalar(255, 0, 0), code < 128);
  std::vector<std::string> results;
  ASSERT_TRUE(Read(results, colour));
  EXPECT_EQ(results, (std::vector<std::string>{"QR-Code", "BGR-WEIGHTS"}));
}

TEST(FlattenBackground, EvensOutShading) {
  // A page that dims from 250 to 150 across its width, with print 60 below
  // the page around it: the print on the bright side is lighter than the
  // bare page on the dim side, so no single level separates them.
  cv::Mat print = cv::Mat::zeros(400, 800, CV_8U);
  for (int x = 40; x < 760; x += 80) cv::rectangle(print, cv::Rect(x, 150, 20, 100), 255, cv::FILLED);
  cv::Mat shaded(400, 800, CV_8UC1);
  for (int x = 0; x < shaded.cols; ++x) {
    const int page = 250 - x / 8;
    shaded.col(x).setTo(page);
    shaded.col(x).setTo(page - 60, print.col(x));
  }
  const cv::Mat flat = mvcam::FlattenBackground(shaded, 131, 30);
  ASSERT_EQ(flat.size(), shaded.size());
  EXPECT_EQ(cv::countNonZero((flat != 255) & (print == 0)), 0);  // the page is white
  EXPECT_EQ(cv::countNonZero(flat & print), 0);               // the print is black
}

TEST(FlattenBackground, HandlesTinyAndEmptyPictures) {
  EXPECT_TRUE(mvcam::FlattenBackground(cv::Mat(), 131, 30).empty());
  // Every size whose tenth rounds to nothing or to a pixel, halves
  // included (5 pixels is half a pixel at a tenth).
  for (int w = 1; w <= 26; ++w)
    for (int h = 1; h <= 26; ++h) {
      const cv::Mat small(h, w, CV_8UC1, cv::Scalar(200));
      cv::Mat flat;
      ASSERT_NO_THROW(flat = mvcam::FlattenBackground(small, 131, 30)) << w << "x" << h;
      EXPECT_EQ(flat.size(), small.size());
    }
  for (int channels : {1, 2, 3, 4}) {
    const cv::Mat tiny(3, 4, CV_8UC(channels), cv::Scalar::all(9));
    const cv::Mat flat = mvcam::FlattenBackground(tiny, 131, 30);
    EXPECT_EQ(flat.size(), tiny.size());
    EXPECT_EQ(flat.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(flat), 12);  // all background
  }
}

}  // namespace

namespace {

// `symbols` pasted onto a light 2600 x 2000 frame, at the given places.
cv::Mat LargeFrame(const std::vector<std::pair<cv::Mat, cv::Point>>& symbols) {
  cv::Mat frame(2000, 2600, CV_8UC1, cv::Scalar(240));
  for (const auto& [symbol, at] : symbols) symbol.copyTo(frame(cv::Rect(at, symbol.size())));
  return frame;
}

// A camera frame's steps read everything that reading the whole frame as
// it is, then flattened, reads: symbols found at half size, a symbol too
// fine for half size (read in the whole frame's quicker look), and nothing.
TEST(RecognizeBarcodes, StepsThroughALargeFrameReadEverythingTheWholeFrameGives) {
  const cv::Mat qr = mvcam_test::QrCode("FRAME-QR-1");
  const cv::Mat code128 = mvcam_test::ZintSymbol("-b 20", "CK-2024-0077");
  // Four pixels a module, as soft as a camera sees it: two when halved,
  // too fine for the half-size look.
  cv::Mat fine;
  cv::resize(mvcam_test::QrCode("FINE-QR"), fine, cv::Size(), 4.0 / 6, 4.0 / 6, cv::INTER_AREA);
  cv::GaussianBlur(fine, fine, cv::Size(3, 3), 0.8);
  using Symbols = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    cv::Mat frame;
    Symbols expected;
  };
  const Case cases[] = {
      {"two symbols", LargeFrame({{qr, {300, 300}}, {code128, {1200, 1400}}}),
       {{"QR-Code", "FRAME-QR-1"}, {"CODE-128", "CK-2024-0077"}}},
      {"fine", LargeFrame({{fine, {2000, 200}}}), {{"QR-Code", "FINE-QR"}}},
      {"nothing", LargeFrame({}), {}}};
  for (const Case& c : cases) {
    std::vector<std::string> whole, steps;
    const bool read = Read(whole, c.frame, true) || Read(whole, c.frame, false);
    EXPECT_EQ(read, !c.expected.empty()) << c.name;
    EXPECT_EQ(mvcam::RecognizeBarcodesInSteps(steps, c.frame, kFilterBase, kOffset), read) << c.name;
    Symbols wholeByType, stepsByType;
    for (size_t i = 0; i + 1 < whole.size(); i += 2) wholeByType[whole[i]] = whole[i + 1];
    for (size_t i = 0; i + 1 < steps.size(); i += 2) stepsByType[steps[i]] = steps[i + 1];
    EXPECT_EQ(wholeByType, c.expected) << c.name;
    EXPECT_EQ(stepsByType, c.expected) << c.name;
  }
}

TEST(RecognizeBarcodes, StepsThroughASmallPictureAsItIsThenFlattened) {
  const cv::Mat form = WashedOutForm();
  std::vector<std::string> results = {"stale"};
  ASSERT_TRUE(mvcam::RecognizeBarcodesInSteps(results, form, kFilterBase, kOffset));
  EXPECT_EQ(results, (std::vector<std::string>{"QR-Code", "WASHED-OUT-0001"}));
  EXPECT_FALSE(mvcam::RecognizeBarcodesInSteps(results, cv::Mat(), kFilterBase, kOffset));
  EXPECT_TRUE(results.empty());
}

}  // namespace

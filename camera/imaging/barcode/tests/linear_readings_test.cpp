/*
 * Pins down two rules for linear barcode readings: which texts pass the check digit of their type,
 * and how a list of readings is reordered in place. The ordering tests build readings whose boxes
 * overlap or stay apart, then compare just the order of the texts.
 */
#include "imaging/barcode/linear_readings.h"

#include <gtest/gtest.h>

namespace {

using mvcam::PassesCheckDigit;
using mvcam::PutBestLinearReadingsFirst;
using mvcam::SymbolReading;

TEST(PassesCheckDigit, ByType) {
  // EAN-13 weighs its digits 1 and 3 in turn: 400638133393 sums to 20 + 3 * 23 = 89, so 1
  // completes it to 90. UPC-E is checked as the UPC-A number it shortens: 04252614 stands for
  // 042100005264. In ISBN-10 a final X counts as 10. A text of the wrong length or with a letter
  // among the digits fails, while CODE-128 passes with any text here.
  const struct {
    const char* type;
    const char* text;
    bool passes;
  } cases[] = {
      {"EAN-13", "4006381333931", true},   {"EAN-13", "4006381333932", false},
      {"EAN-13", "400638133393", false},   {"ISBN-13", "9780306406157", true},
      {"EAN-8", "96385074", true},         {"EAN-8", "96385075", false},
      {"UPC-A", "036000291452", true},     {"UPC-A", "036000291453", false},
      {"UPC-E", "04252614", true},         {"UPC-E", "04252615", false},
      {"ISBN-10", "0306406152", true},     {"ISBN-10", "080442957X", true},
      {"ISBN-10", "0306406153", false},    {"CODE-128", "anything", true},
      {"EAN-13", "40063813339a1", false},
  };
  for (auto& c : cases) EXPECT_EQ(PassesCheckDigit(c.type, c.text), c.passes) << c.type << " " << c.text;
}

// With the default top and bottom all boxes share one band of rows, so left and right alone decide
// whether two readings overlap.
SymbolReading At(const char* type, const char* text, int left, int right, int top = 100, int bottom = 140) {
  SymbolReading r;
  r.type = type;
  r.text = text;
  r.left = left;
  r.right = right;
  r.top = top;
  r.bottom = bottom;
  return r;
}

std::vector<std::string> Texts(const std::vector<SymbolReading>& readings) {
  std::vector<std::string> texts;
  for (auto& r : readings) texts.push_back(r.text);
  return texts;
}

TEST(PutBestLinearReadingsFirst, OverlappingReadingsOfOneSymbol) {
  // A misread over part of the bars, with a wrong check digit, reported
  // before the true reading of the whole symbol.
  std::vector<SymbolReading> r = {At("UPC-E", "04252615", 150, 260), At("EAN-13", "4006381333931", 100, 400)};
  PutBestLinearReadingsFirst(r);
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"4006381333931", "04252615"}));

  // Both pass: the one that covers more of the symbol first.
  r = {At("CODE-39", "CK-20", 200, 300), At("CODE-128", "CK-2024-0042", 100, 420)};
  // The box 200..300 lies within 100..420, so the second reading covers 320 columns against 100
  // and moves up.
  PutBestLinearReadingsFirst(r);
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"CK-2024-0042", "CK-20"}));
}

// The boxes 0..50 and 300..600 do not touch, so the EAN-13's valid check digit must not lift it
// over the CODE-39. The QR box covers both and still stays last.
TEST(PutBestLinearReadingsFirst, SeparateSymbolsAndQrCodesKeepTheirOrder) {
  std::vector<SymbolReading> r = {At("CODE-39", "A", 0, 50), At("EAN-13", "4006381333931", 300, 600),
                                  At("QR-Code", "q", 0, 600, 0, 600)};
  PutBestLinearReadingsFirst(r);
  EXPECT_EQ(Texts(r), (std::vector<std::string>{"A", "4006381333931", "q"}));
  std::vector<SymbolReading> none;
  PutBestLinearReadingsFirst(none);
  EXPECT_TRUE(none.empty());
}

}  // namespace

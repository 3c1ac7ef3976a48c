/*
 * Fixes how a symbol's raw bytes become text and which name stands for each zbar symbol type. The
 * names matter beyond display, since PassesCheckDigit picks its rule by them.
 */
#include "imaging/barcode/qr_text.h"

#include <gtest/gtest.h>
#include <zbar.h>

#include "imaging/barcode/symbol_names.h"

namespace {

TEST(SymbolText, CutsAtTheFirstNulAndDropsALeadingBomOfQrText) {
  // The explicit length 13 (6 + 1 + 6) keeps the NUL and the bytes after it; the literal alone
  // would end at the NUL. A hex escape also takes in any hex digits that follow, so text right
  // after one must not start with such a character.
  struct {
    std::string data;
    bool qr;
    std::string text;
  } cases[] = {
      {std::string("part1-\0part3-", 13), true, "part1-"},
      {"\xEF\xBB\xBFhello", true, "hello"},
      {"\xEF\xBB\xBFhello", false, "\xEF\xBB\xBFhello"},  // not QR: untouched
      {"a\xEF\xBB\xBF", true, "a\xEF\xBB\xBF"},           // only at the start
      {"\xEF\xBB", true, "\xEF\xBB"},
      {"\xD6\xD0\xCE\xC4", true, "\xD6\xD0\xCE\xC4"},
      {"", true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(mvcam::SymbolText(c.data.data(), unsigned(c.data.size()), c.qr), c.text);
  // A null pointer gives an empty text even when the length is not zero.
  EXPECT_EQ(mvcam::SymbolText(nullptr, 5, true), "");
}

TEST(SymbolTypeName, UsesTheFixedNames) {
  EXPECT_STREQ(mvcam::SymbolTypeName(zbar::ZBAR_QRCODE), "QR-Code");
  EXPECT_STREQ(mvcam::SymbolTypeName(zbar::ZBAR_CODE128), "CODE-128");
  EXPECT_STREQ(mvcam::SymbolTypeName(zbar::ZBAR_I25), "I2/5");
  EXPECT_STREQ(mvcam::SymbolTypeName(zbar::ZBAR_DATABAR_EXP), "DataBar-Exp");
  EXPECT_STREQ(mvcam::SymbolTypeName(zbar::ZBAR_EAN13), "EAN-13");
  EXPECT_STREQ(mvcam::SymbolTypeName(zbar::ZBAR_NONE), "UNKNOWN");
  // ZbarReadings turns a partial QR group into the QR type before it asks for the name.
  EXPECT_STREQ(mvcam::SymbolTypeName(zbar::ZBAR_PARTIAL), "UNKNOWN");
  EXPECT_STREQ(mvcam::SymbolTypeName(zbar::ZBAR_SQCODE), "UNKNOWN");
  EXPECT_STREQ(mvcam::SymbolTypeName(12345), "UNKNOWN");
}

}  // namespace

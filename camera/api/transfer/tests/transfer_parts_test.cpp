// The parts of the Base64, barcode and detail exports: device-number
// sources, symbol texts, bounded copies and the detail texts.
#include "api/transfer/barcode_text.h"
#include "api/transfer/device_details.h"
#include "api/transfer/picture_source.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Only a text made wholly of digits counts, so signs, file names and paths that merely contain a
// digit stay file sources. Leading zeros are accepted.
TEST(PictureSource, DeviceNumbersAreDigitsOnly) {
  EXPECT_TRUE(mvcam::IsDeviceNumber(L"0"));
  EXPECT_TRUE(mvcam::IsDeviceNumber(L"3"));
  EXPECT_TRUE(mvcam::IsDeviceNumber(L"0012"));
  EXPECT_FALSE(mvcam::IsDeviceNumber(L""));  // the empty text is no device 0
  EXPECT_FALSE(mvcam::IsDeviceNumber(nullptr));
  EXPECT_FALSE(mvcam::IsDeviceNumber(L"-1"));
  EXPECT_FALSE(mvcam::IsDeviceNumber(L"+1"));
  EXPECT_FALSE(mvcam::IsDeviceNumber(L"1.jpg"));
  EXPECT_FALSE(mvcam::IsDeviceNumber(L"C:\\0"));
}

TEST(SymbolText, Utf8ElseGbk) {
  std::wstring text;
  ASSERT_TRUE(mvcam::SymbolTextToWide("QR-Code", &text));
  EXPECT_EQ(text, L"QR-Code");
  ASSERT_TRUE(mvcam::SymbolTextToWide("\xE4\xB8\xAD\xE6\x96\x87", &text));  // UTF-8
  EXPECT_EQ(text, L"中文");
  // 0xD6 opens a two-byte UTF-8 sequence, but 0xD0 is no continuation byte, so the UTF-8 reading
  // fails and the GBK one is used.
  ASSERT_TRUE(mvcam::SymbolTextToWide("\xD6\xD0\xCE\xC4", &text));  // the same in GBK
  EXPECT_EQ(text, L"中文");
  ASSERT_TRUE(mvcam::SymbolTextToWide("", &text));
  EXPECT_EQ(text, L"");
}

// The size counts the terminator: room for 5 keeps four characters of "abcdefgh", and room for 1
// leaves only the terminator.
TEST(CopyBounded, CutsAndTerminates) {
  wchar_t out[5];
  std::wmemset(out, L'#', 5);
  mvcam::CopyBounded(L"abc", out, 5);
  EXPECT_STREQ(out, L"abc");
  mvcam::CopyBounded(L"abcdefgh", out, 5);
  EXPECT_STREQ(out, L"abcd");
  mvcam::CopyBounded(L"abc", out, 1);
  EXPECT_STREQ(out, L"");
}

TEST(DeviceDetail, KindsZeroToThree) {
  mvcam::DeviceSettings camera;
  mvcam::ResetDeviceSettings(camera);
  // A non-empty start shows that kind 3 really clears the text.
  std::wstring text = L"x";
  // No document camera.
  ASSERT_EQ(mvcam::DeviceDetail(camera, 2, &text), 0);
  EXPECT_EQ(text, L"unknown");
  ASSERT_EQ(mvcam::DeviceDetail(camera, 3, &text), 0);
  EXPECT_EQ(text, L"");
  EXPECT_EQ(mvcam::DeviceDetail(camera, 4, &text), 1500);
  EXPECT_EQ(mvcam::DeviceDetail(camera, -1, &text), 1500);

  // A model type other than the reset one makes the camera count as present, so kind 2 is put
  // together from vid and pid.
  camera.modelType = 4;
  std::wcscpy(camera.vid, L"3C4D");
  std::wcscpy(camera.pid, L"A1F4");
  struct {
    int kind;
    const wchar_t* text;
  } known[] = {{0, mvcam::kProductBrand}, {1, L""}, {2, L"vid_3C4D_pid_A1F4"}, {3, L""}};
  for (const auto& c : known) {
    ASSERT_EQ(mvcam::DeviceDetail(camera, c.kind, &text), 0);
    EXPECT_EQ(text, c.text) << c.kind;
  }
  // Type 301 is one the library does not know: brand and model then get the "unknown" texts,
  // whereas type 4 has a brand and an empty model.
  camera.modelType = 301;
  ASSERT_EQ(mvcam::DeviceDetail(camera, 0, &text), 0);
  EXPECT_EQ(text, L"未知品牌");
  ASSERT_EQ(mvcam::DeviceDetail(camera, 1, &text), 0);
  EXPECT_EQ(text, L"未知型号");
}

}  // namespace

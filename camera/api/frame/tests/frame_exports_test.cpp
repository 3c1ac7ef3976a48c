// The last error and the idle exports as a caller of the built library
// reaches them.
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace {

using GetLastErrorFn = int (*)(wchar_t*, int*);

// Opens the built library at run time instead of linking it, so the tests reach it through
// exported symbols. A constructor cannot use ASSERT, hence each test checks ok() first.
class FrameExports : public ::testing::Test {
 protected:
  FrameExports() : lib_(ck_test::BinDir() + "/libMVCameraInterface.so") {}
  ck_test::Library lib_;
};

TEST_F(FrameExports, LastErrorBeforeAnyFailureIsEmpty) {
  ASSERT_TRUE(lib_.ok()) << lib_.error();
  auto getLastError = lib_.Get<GetLastErrorFn>("M_GetLastError");
  ASSERT_NE(getLastError, nullptr);
  wchar_t text[32];
  // The filler and the 77 below make writes visible: an empty text needs a terminator in the first
  // cell, and code has to be set to 0.
  std::wmemset(text, L'#', 32);
  int code = 77;
  EXPECT_EQ(getLastError(text, &code), 1);
  EXPECT_STREQ(text, L"");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(getLastError(text, nullptr), 1);
  // A null text is refused with 0, while a null code pointer is accepted.
  EXPECT_EQ(getLastError(nullptr, &code), 0);
}

TEST_F(FrameExports, IdleExportsAnswerTheirFixedResultsAndWriteNothing) {
  ASSERT_TRUE(lib_.ok()) << lib_.error();
  wchar_t buffer[16];
  std::wmemset(buffer, L'#', 16);
  int value = 5;
  // Bound by their mangled names, as a caller of the shipped header links them.
  auto extract = lib_.Get<int (*)(const wchar_t*, const wchar_t*, wchar_t*)>("_Z20M_ExtractInformationPKwS0_Pw");
  // Mangled names spell out the parameter types (Pw is a pointer to wchar_t, Ri an int reference),
  // so changing a signature makes the lookup fail.
  auto serial = lib_.Get<int (*)(wchar_t*)>("_Z23M_GetDeviceSerialNumberPw");
  auto property = lib_.Get<int (*)(int, int, int, int&)>("_Z19M_GetDevicePropertyiiiRi");
  auto merge = lib_.Get<int (*)(const wchar_t*, const wchar_t*, const wchar_t*, int)>("_Z13M_MergeImagesPKwS0_S0_i");
  auto watermark = lib_.Get<int (*)(int, const wchar_t*, bool)>("_Z14M_AddWaterMarkiPKwb");
  auto code = lib_.Get<int (*)(int, wchar_t*, wchar_t*)>("_Z15M_GetCodeStringiPwS_");
  auto ocr = lib_.Get<int (*)(const wchar_t*, const wchar_t*)>("_Z11M_OCRToFilePKwS0_");
  ASSERT_TRUE(extract && serial && property && merge && watermark && code && ocr);
  EXPECT_EQ(extract(L"a", L"b", buffer), 0);
  EXPECT_EQ(serial(buffer), 1);
  EXPECT_EQ(property(0, 1, 2, value), 1);
  EXPECT_EQ(merge(L"a", L"b", L"c", 0), 1);
  EXPECT_EQ(watermark(0, L"w", true), 1);
  EXPECT_EQ(code(0, buffer, buffer), 1);
  EXPECT_EQ(ocr(L"a", L"b"), 0);
  // Has to come before M_GetLastError below, which writes into the same buffer.
  EXPECT_EQ(buffer[0], L'#');
  EXPECT_EQ(value, 5);

  auto getLastError = lib_.Get<GetLastErrorFn>("M_GetLastError");
  int last = 1;
  EXPECT_EQ(getLastError(buffer, &last), 1);
  // Two of the exports answered 0, yet no error was recorded; last began at 1, so this 0 came from
  // the call.
  EXPECT_EQ(last, 0);
}

}  // namespace

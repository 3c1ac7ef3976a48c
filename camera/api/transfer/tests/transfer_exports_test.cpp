// Base64, barcode and device-detail exports through the built library.
#include "../../preview/tests/camera_library.h"
#include "MVCameraInterface.h"
#include "code_pictures.h"

#include <w32/sync.h>

#include <opencv2/imgcodecs.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <vector>

namespace {

using mvcam_test::CameraLibraryTest;

// Loads the exports by name for each test and offers helpers that put input files into the test's
// temporary folder and read results back. Tests call InitWithDocumentCamera themselves, so one
// that skips it runs without a session.
class TransferExports : public CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();
    encode_ = Fn<int (*)(const wchar_t*, int*)>("M_EncodeBase64");
    getText_ = Fn<int (*)(char*, int)>("M_GetBase64String");
    // This export is found under its mangled C++ name, which encodes the parameters (const char*,
    // wchar_t*); changing the signature changes the name to look up.
    decode_ = Fn<int (*)(const char*, wchar_t*)>("_Z14M_DecodeBase64PKcPw");
    barcode_ = Fn<int (*)(const wchar_t*, int, wchar_t*, wchar_t*)>("M_RecognizeBarcode");
    details_ = Fn<int (*)(int, wchar_t*)>("M_GetDeviceDetails");
  }

  std::wstring File(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the path is handed to an export.
    std::ofstream(tmp_ + "/" + name, std::ios::binary) << bytes;
    return Under(name);
  }
  std::string Read(const std::string& name) {
    std::ifstream in(tmp_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The kept text, read into a buffer of `room` bytes.
  std::string KeptText(size_t room = 4096) {
    std::vector<char> text(room, 0);
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void. On failure the zero-filled buffer gives an empty text.
    EXPECT_EQ(getText_(text.data(), static_cast<int>(room)), 1);
    return text.data();
  }
  std::wstring Picture(const std::string& name, const cv::Mat& picture) {
    cv::imwrite(tmp_ + "/" + name, picture);
    return Under(name);
  }

  int (*encode_)(const wchar_t*, int*) = nullptr;
  int (*getText_)(char*, int) = nullptr;
  int (*decode_)(const char*, wchar_t*) = nullptr;
  int (*barcode_)(const wchar_t*, int, wchar_t*, wchar_t*) = nullptr;
  int (*details_)(int, wchar_t*) = nullptr;
};

// Without an init call each of the five exports returns 0 and leaves -3 as the last code. The
// arguments are non-null, so it is not the argument check that answers.
TEST_F(TransferExports, EverythingNeedsASession) {
  int length = 0;
  char text[8];
  wchar_t type[64], value[64];
  EXPECT_EQ(encode_(L"x", &length), 0);
  EXPECT_EQ(LastError(), L"设备未初始化(Error-3)|-3");
  EXPECT_EQ(getText_(text, 8), 0);
  EXPECT_EQ(LastCode(), -3);
  // The temporary path lives until the end of the full expression, long enough for the call; the
  // cast is needed because the parameter is a non-const wchar_t*.
  EXPECT_EQ(decode_("QQ==", const_cast<wchar_t*>(Under("a.bin").c_str())), 0);
  EXPECT_EQ(LastCode(), -3);
  EXPECT_EQ(barcode_(L"x", 0, type, value), 0);
  EXPECT_EQ(LastCode(), -3);
  EXPECT_EQ(details_(0, value), 0);
  EXPECT_EQ(LastCode(), -3);
}

TEST_F(TransferExports, EncodesFilesOfAnyLength) {
  ASSERT_TRUE(InitWithDocumentCamera());
  // Nine is the eight characters of "YWJjZA==" plus the terminator, the exact size tried below.
  char text[9];
  EXPECT_EQ(getText_(text, sizeof text), 0);  // nothing kept yet
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  struct {
    std::string bytes;
    int length;
    const char* text;
  } cases[] = {{"", 0, ""}, {"abc", 4, "YWJj"}, {"abcd", 8, "YWJjZA=="}};
  for (const auto& c : cases) {
    // Starts at -1 so that the 0 expected for the empty file shows the length was really written.
    int length = -1;
    ASSERT_EQ(encode_(File("in.bin", c.bytes).c_str(), &length), 1);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(KeptText(), c.text);
  }
  // The size must leave room for the terminator.
  EXPECT_EQ(getText_(text, 8), 0);
  EXPECT_EQ(LastError(), L"获取Base64编码失败(Error-5)|-5");
  EXPECT_EQ(getText_(text, 9), 1);
  EXPECT_STREQ(text, "YWJjZA==");
  EXPECT_EQ(getText_(nullptr, 9), 0);
  EXPECT_EQ(LastCode(), -4);

  // A failed encoding keeps the text there was.
  int length = 77;
  // The 77 is a marker: the failed call must leave both the caller's length and the kept text
  // alone.
  EXPECT_EQ(encode_(Under("missing.bin").c_str(), &length), 0);
  EXPECT_EQ(LastError(), L"Base64编码失败(Error1300)|1300");
  EXPECT_EQ(length, 77);
  EXPECT_EQ(KeptText(), "YWJjZA==");
  EXPECT_EQ(encode_(Under("").c_str(), &length), 0);  // a folder is no file
  EXPECT_EQ(LastCode(), 1300);
  EXPECT_EQ(encode_(nullptr, &length), 0);
  EXPECT_EQ(LastCode(), -4);
  EXPECT_EQ(encode_(File("b.bin", "ab").c_str(), nullptr), 1);  // the length is optional
  EXPECT_EQ(KeptText(), "YWI=");
}

TEST_F(TransferExports, DecodesThroughWhitespace) {
  ASSERT_TRUE(InitWithDocumentCamera());
  std::wstring out = Under("out.bin");
  // The line break, the space and the final newline are skipped, leaving the groups YWJj, ZGVm and
  // Zw==, which decode to "abc", "def" and "g".
  ASSERT_EQ(decode_("YWJj\r\nZGVm Zw==\n", const_cast<wchar_t*>(out.c_str())), 1);
  EXPECT_EQ(Read("out.bin"), "abcdefg");
  // Empty input is a success that replaces the seven bytes written before with an empty file.
  ASSERT_EQ(decode_("", const_cast<wchar_t*>(out.c_str())), 1);
  EXPECT_EQ(Read("out.bin"), "");  // emptied
  // The folder "none" does not exist and the decoder is expected to fail rather than create it.
  std::wstring noFolder = Under("none/out.bin");
  EXPECT_EQ(decode_("YWJj", const_cast<wchar_t*>(noFolder.c_str())), 0);
  EXPECT_EQ(LastError(), L"Base64解码失败(Error108)|108");
  EXPECT_EQ(decode_(nullptr, const_cast<wchar_t*>(out.c_str())), 0);
  EXPECT_EQ(LastCode(), -4);
}

TEST_F(TransferExports, DeviceNumberSourceNeedsARunningDevice) {
  ASSERT_TRUE(InitWithDocumentCamera());
  int length = 0;
  // The camera is initialised but not started, so the digit source is taken as a device and ends
  // in -2, not in the 1300 of a missing file.
  EXPECT_EQ(encode_(L"0", &length), 0);
  EXPECT_EQ(LastCode(), -2);
  EXPECT_EQ(encode_(L"", &length), 0);  // the empty text is a (missing) file, not device 0
  EXPECT_EQ(LastCode(), 1300);
}

TEST_F(TransferExports, DeviceNumberSourceCapturesFirst) {
  ASSERT_TRUE(InitWithDocumentCamera());
  if (!lib_.Symbol("M_CaptureImage")) GTEST_SKIP() << "this build has no capture";
  if (!StartedDocumentCamera()) GTEST_SKIP() << "this build starts no camera";
  Sleep(500);
  int length = 0;
  ASSERT_EQ(encode_(L"0", &length), 1) << LastError();
  EXPECT_GT(length, 100);
  // One more than the length, for the terminator; the default room of 4096 could be too small
  // here.
  std::string text = KeptText(static_cast<size_t>(length) + 1);  // a camera frame's JPEG is large
  EXPECT_EQ(text.substr(0, 4), "/9j/");  // a JPEG's first bytes
  // A device source leaves its captured picture behind in MVTemp. The count is taken before the
  // barcode call, which captures from the same device again.
  DIR* folder = opendir((tmp_ + "/MVTemp").c_str());
  ASSERT_NE(folder, nullptr);
  int pictures = 0;
  while (dirent* entry = readdir(folder))
    if (std::strncmp(entry->d_name, "Base64Tmp", 9) == 0) ++pictures;
  closedir(folder);
  EXPECT_EQ(pictures, 1);
  wchar_t type[MVCAM_BARCODE_TYPE_CAPACITY], value[256];
  EXPECT_EQ(barcode_(L"0", 0, type, value), 0);  // the camera films no code
  EXPECT_EQ(LastCode(), 1400);
}

TEST_F(TransferExports, ReadsBarcodesPairByPair) {
  ASSERT_TRUE(InitWithDocumentCamera());
  wchar_t type[64], value[256];
  // "x" is no picture, yet the code is 1400 and not the -6 of an unreadable one: an index other
  // than 0 is answered from the kept list without reading the path.
  EXPECT_EQ(barcode_(L"x", 1, type, value), 0);  // nothing read yet
  EXPECT_EQ(LastError(), L"获取条码识别结果失败(Error1400)|1400");

  // The second symbol holds GBK bytes that are not valid UTF-8, so its text has to come through
  // the GBK fallback.
  std::wstring codes = Picture("codes.png", mvcam_test::SideBySide(
                                                {mvcam_test::QrCode("HELLO-1234"),
                                                 mvcam_test::QrCode("\xD6\xD0\xCE\xC4")}));  // GBK "中文"
  ASSERT_EQ(barcode_(codes.c_str(), 0, type, value), 1) << LastError();
  std::vector<std::wstring> read = {std::wstring(type) + L"|" + value};
  ASSERT_EQ(barcode_(codes.c_str(), 1, type, value), 1);
  read.push_back(std::wstring(type) + L"|" + value);
  // Sorting keeps the test independent of the order in which the two symbols are found. 'H' sorts
  // before the Chinese characters, which fixes the expected order.
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, (std::vector<std::wstring>{L"QR-Code|HELLO-1234", L"QR-Code|中文"}));
  // Two symbols fill indexes 0 and 1, so 2 is the first one past the end; a negative index gets
  // the same answer.
  EXPECT_EQ(barcode_(codes.c_str(), 2, type, value), 0);
  EXPECT_EQ(LastError(), L"获取条码识别结果失败(Error1400)|1400");
  EXPECT_EQ(barcode_(codes.c_str(), -1, type, value), 0);
  EXPECT_EQ(LastCode(), 1400);

  // A picture without codes empties the list after both passes.
  std::wstring blank = Picture("blank.png", cv::Mat(200, 200, CV_8UC1, cv::Scalar(255)));
  EXPECT_EQ(barcode_(blank.c_str(), 0, type, value), 0);
  EXPECT_EQ(LastCode(), 1400);
  // Index 1 held a text before the blank picture was read, so its failure shows that the old list
  // is gone.
  EXPECT_EQ(barcode_(blank.c_str(), 1, type, value), 0);

  // An unreadable picture keeps the list as it was.
  ASSERT_EQ(barcode_(codes.c_str(), 0, type, value), 1);
  EXPECT_EQ(barcode_(File("bad.png", "not a picture").c_str(), 0, type, value), 0);
  EXPECT_EQ(LastError(), L"条码识别失败(Error-6)|-6");
  EXPECT_EQ(barcode_(codes.c_str(), 1, type, value), 1);
  EXPECT_EQ(barcode_(nullptr, 0, type, value), 0);
  EXPECT_EQ(LastCode(), -4);
}

TEST_F(TransferExports, LongTextIsCutAtTheDocumentedRoom) {
  ASSERT_TRUE(InitWithDocumentCamera());
  std::string longText(2900, 'A');
  std::wstring code = Picture("long.png", mvcam_test::SideBySide({mvcam_test::QrCode(longText)}));
  // The '#' fill makes a missing terminator visible as extra characters in the comparison, and the
  // 16 spare elements keep the fill beyond the documented room.
  std::vector<wchar_t> value(MVCAM_BARCODE_TEXT_CAPACITY + 16, L'#');
  wchar_t type[MVCAM_BARCODE_TYPE_CAPACITY];
  ASSERT_EQ(barcode_(code.c_str(), 0, type, value.data()), 1) << LastError();
  // All 2900 characters of the symbol are expected back, so the documented room has to hold at
  // least that many and the terminator.
  EXPECT_EQ(std::wstring(value.data()), std::wstring(2900, L'A'));
}

// Kind 2 is built from the camera's ids and kind 0 is the brand. Kinds 1 and 3 succeed with an
// empty text, so an empty result is no failure; kind 4 is out of range and gives 1500.
TEST_F(TransferExports, DeviceDetailsOfTheDocumentCamera) {
  ASSERT_TRUE(InitWithDocumentCamera());
  wchar_t text[MVCAM_DEVICE_DETAILS_CAPACITY];
  ASSERT_EQ(details_(2, text), 1);
  EXPECT_STREQ(text, L"vid_3C4D_pid_A640");
  ASSERT_EQ(details_(0, text), 1);
  EXPECT_STREQ(text, L"Velmora");
  ASSERT_EQ(details_(1, text), 1);
  EXPECT_STREQ(text, L"");
  ASSERT_EQ(details_(3, text), 1);
  EXPECT_STREQ(text, L"");
  EXPECT_EQ(details_(4, text), 0);
  EXPECT_EQ(LastError(), L"获取设备详细信息失败(Error1500)|1500");
  EXPECT_EQ(details_(0, nullptr), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
}

TEST_F(TransferExports, DeviceDetailsWithoutADocumentCamera) {
  VirtualCameras("");
  // Init reports failure with no camera present, but the session it made remains, so the detail
  // calls below answer with texts instead of -3.
  EXPECT_EQ(init_(), 0);  // the session stays
  wchar_t text[MVCAM_DEVICE_DETAILS_CAPACITY];
  ASSERT_EQ(details_(2, text), 1);
  EXPECT_STREQ(text, L"unknown");
  ASSERT_EQ(details_(3, text), 1);
  EXPECT_STREQ(text, L"");
}

}  // namespace

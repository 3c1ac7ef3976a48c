// The card, face, liveness and fingerprint exports through the built
// library, as a caller loads them, with the stand-ins of the outside
// libraries beside it. The session comes from the scripted streamer
// library (PQN_WMP_SCRIPT), since this build sees no video device.
#include "../../outside/tests/standin_script.h"
#include "../../preview/tests/camera_library.h"

#include <ck_test/path_exists.h>
#include <ck_test/test_env.h>
#include <w32/types.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using mvcam_test::StandInScript;

std::wstring Wide(const std::string& s) { return w32::Utf8ToWide(s); }

// Looks the exports up by name for each test. A name that is absent fails the assertion in SetUp,
// before a test could call through a null pointer.
class RecognitionExports : public mvcam_test::CameraLibraryTest {
 protected:
  void SetUp() override {
    CameraLibraryTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before the library is used.
    if (HasFatalFailure()) return;
    ScriptStreamer();
    readIdCard = lib_.Get<ReadIdCardFn>("M_ReadIDCard");
    readIdCardInfo = lib_.Get<int (*)()>("M_ReadIDCardInfo");
    getIdCardValue = lib_.Get<int (*)(const char*, wchar_t*)>("M_GetIDCardValue");
    nomira = lib_.Get<int (*)(int)>("M_Nomira");
    getCardContent = lib_.Get<int (*)(int, wchar_t*)>("M_GetCardContent");
    faceVerify = lib_.Get<int (*)(const wchar_t*, const wchar_t*, int*)>("M_FaceVertify");
    startLiving = lib_.Get<int (*)(int, int, int)>("M_StartLivingRecognize");
    captureFinger = lib_.Get<int (*)(const wchar_t*)>("M_CaptureFinger");
    matchFinger = lib_.Get<int (*)(const wchar_t*, const wchar_t*, float*)>("M_MatchFinger");
    ASSERT_TRUE(init_ && release_ && lastError_ && readIdCard && readIdCardInfo && getIdCardValue && nomira &&
                getCardContent && faceVerify && startLiving && captureFinger && matchFinger);
  }
  using ReadIdCardFn = int (*)(wchar_t*, wchar_t*, wchar_t*, wchar_t*, wchar_t*, wchar_t*, wchar_t*, wchar_t*,
                               wchar_t*, wchar_t*, wchar_t*, wchar_t*, wchar_t*, const wchar_t*);
  // Spreads the rows of `f` over the thirteen text buffers of the export. The array must have at
  // least 13 rows, since the pointer carries no count.
  int ReadIdCard(wchar_t (*f)[40], const wchar_t* photo) {
    return readIdCard(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12], photo);
  }

  ReadIdCardFn readIdCard = nullptr;
  int (*readIdCardInfo)() = nullptr;
  int (*getIdCardValue)(const char*, wchar_t*) = nullptr;
  int (*nomira)(int) = nullptr;
  int (*getCardContent)(int, wchar_t*) = nullptr;
  int (*faceVerify)(const wchar_t*, const wchar_t*, int*) = nullptr;
  int (*startLiving)(int, int, int) = nullptr;
  int (*captureFinger)(const wchar_t*) = nullptr;
  int (*matchFinger)(const wchar_t*, const wchar_t*, float*) = nullptr;
};

// init_ is never called here. The arguments are all usable, so the absent session is the only
// reason to fail. The error text ends in a bar and the bare code, as in "|-3".
TEST_F(RecognitionExports, WithoutASessionEveryExportRecordsMinus3) {
  StandInScript cards("CARDREADER_SCRIPT");
  wchar_t f[13][40];
  wchar_t value[1024];
  int score = 0;
  float fscore = 0;
  std::wstring photo = Wide(tmp_ + "/p.jpg");
  const std::wstring noSession = L"设备未初始化(Error-3)|-3";
  EXPECT_EQ(ReadIdCard(f, photo.c_str()), 0);
  EXPECT_EQ(LastError(), noSession);
  EXPECT_EQ(readIdCardInfo(), 0);
  EXPECT_EQ(getIdCardValue("name", value), 0);
  EXPECT_EQ(nomira(1), 0);
  EXPECT_EQ(getCardContent(1, value), 0);
  EXPECT_EQ(faceVerify(photo.c_str(), photo.c_str(), &score), 0);
  EXPECT_EQ(startLiving(0, 0, 100), 0);
  EXPECT_EQ(captureFinger(photo.c_str()), 0);
  EXPECT_EQ(matchFinger(photo.c_str(), photo.c_str(), &fscore), 0);
  EXPECT_EQ(LastError(), noSession);
  EXPECT_TRUE(cards.Journal().empty()) << "no library was loaded";
}

// Covers a good read, a refused argument and a failed read within one session. The name arrives in
// f[0] and the number in f[5].
TEST_F(RecognitionExports, IdCards) {
  StandInScript idCards("IDCARDREADER_SCRIPT", "name = 赵六\nid = 11010119900101123X");
  ASSERT_EQ(init_(), 1);
  wchar_t f[13][40];
  std::string photo = tmp_ + "/photos/card.jpg";
  ASSERT_EQ(ReadIdCard(f, Wide(photo).c_str()), 1) << w32::WideToUtf8(LastError());
  EXPECT_STREQ(f[0], L"赵六");
  EXPECT_STREQ(f[5], L"11010119900101123X");
  EXPECT_FALSE(cv::imread(photo).empty());
  // No bitmap may be left beside the finished photo.
  EXPECT_FALSE(ck_test::PathExists(photo + ".bmp"));

  // Emptied so that any entry found below can only come from the refused call.
  idCards.ClearJournal();
  // One null among the thirteen buffers, in the place of f[7], is enough to refuse the call before
  // the library is reached.
  EXPECT_EQ(readIdCard(f[0], f[1], f[2], f[3], f[4], f[5], f[6], nullptr, f[8], f[9], f[10], f[11], f[12],
                       Wide(photo).c_str()),
            0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  EXPECT_TRUE(idCards.Journal().empty()) << "nothing was called";

  // The script is rewritten while the session lives and takes effect on the next read. The
  // library's own 2 is not passed on; the caller sees 1101.
  idCards.Write("result = 2");
  EXPECT_EQ(ReadIdCard(f, Wide(photo).c_str()), 0);
  EXPECT_EQ(LastError(), L"读取二代证失败(Error1101)|1101");
}

// Order matters here: asking for a value does not bind the library, so it fails with 8 until
// another card export has done so. The script's init = 3 still counts as success, since the read
// is expected to return 1.
TEST_F(RecognitionExports, CardReader) {
  StandInScript cards("CARDREADER_SCRIPT", "init = 3\nvalue.name = 赵六\ncard.2 = 6222020200112233");
  ASSERT_EQ(init_(), 1);
  wchar_t value[1024];
  EXPECT_EQ(getIdCardValue("name", value), 0) << "before any card export";
  EXPECT_EQ(LastError(), L"获取二代证Key(name)失败(Error8)|8");
  EXPECT_EQ(readIdCardInfo(), 1);
  ASSERT_EQ(getIdCardValue("name", value), 1);
  EXPECT_STREQ(value, L"赵六");
  // The script holds no address, so the bound library answers 3 and that code is passed through,
  // unlike the 8 given while unbound.
  EXPECT_EQ(getIdCardValue("address", value), 0);
  EXPECT_EQ(LastError(), L"获取二代证Key(address)失败(Error3)|3") << "the library's own code";
  EXPECT_EQ(nomira(42), 1);
  // The first argument picks the entry: 2 returns the script's card.2.
  ASSERT_EQ(getCardContent(2, value), 1);
  EXPECT_STREQ(value, L"6222020200112233");
  EXPECT_EQ(getCardContent(2, nullptr), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
}

// A single absent entry point fails the whole binding, so both exports that try to bind report 4.
// Nothing stays half bound, and the value lookup still answers 8 as if no card export had run.
TEST_F(RecognitionExports, CardReaderWithoutAnEntryPoint) {
  StandInScript cards("CARDREADER_SCRIPT", "missing = M_GetCardValue");
  ASSERT_EQ(init_(), 1);
  wchar_t value[1024];
  EXPECT_EQ(readIdCardInfo(), 0);
  EXPECT_EQ(LastError(), L"读取二代证信息失败(Error4)|4");
  EXPECT_EQ(getCardContent(1, value), 0);
  EXPECT_EQ(LastError(), L"获取卡信息失败(Error4)|4");
  EXPECT_EQ(getIdCardValue("name", value), 0);
  EXPECT_EQ(LastError(), L"获取二代证Key(name)失败(Error8)|8") << "still never bound";
}

TEST_F(RecognitionExports, FaceVerification) {
  StandInScript verifier("FACEVERIFIER_SCRIPT", "missing = DetectFaceFromBase64");
  ASSERT_EQ(init_(), 1);
  std::string faceless = tmp_ + "/faceless.png";
  // A picture of one flat colour, in which no face can be found.
  cv::imwrite(faceless, cv::Mat(200, 200, CV_8UC3, cv::Scalar(30, 160, 90)));
  int score = -1;
  EXPECT_EQ(faceVerify(Wide(faceless).c_str(), Wide(faceless).c_str(), &score), 0);
  EXPECT_EQ(LastError(), L"人证比对失败(Error1200)|1200");
  // The repeat shows that a failed binding is not remembered as done: the second call tries again
  // and gives 1200, not some other code.
  EXPECT_EQ(faceVerify(Wide(faceless).c_str(), Wide(faceless).c_str(), &score), 0);
  EXPECT_EQ(LastError(), L"人证比对失败(Error1200)|1200") << "bound again, not left unready";
  // With the entry point back, the next call binds in the same session, and the code now comes
  // from the verifier itself.
  verifier.Write("");
  EXPECT_EQ(faceVerify(Wide(faceless).c_str(), Wide(faceless).c_str(), &score), 0);
  EXPECT_EQ(LastError(), L"人证比对失败(Error3)|3") << "no face: the verifier's code";
  EXPECT_EQ(faceVerify(nullptr, Wide(faceless).c_str(), &score), 0);
  EXPECT_EQ(LastError(), L"传入的参数非法(Error-4)|-4");
  const char* photo = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";
  // The photograph may not be installed, so the matching case runs only where it exists. Compared
  // with itself it scores 100.
  if (ck_test::PathExists(photo)) {
    ASSERT_EQ(faceVerify(Wide(photo).c_str(), Wide(photo).c_str(), &score), 1);
    EXPECT_EQ(score, 100);
  }
}

// The cases fix the order of the checks. Device 5 gives -1. Strategy 7 with time-out -1 gives
// 2200, so the time-out is judged before the strategy. Strategy 2 on the unstarted slot 0 gives
// 2203, so the strategy is judged before the slot. Only then do the slot's own codes appear, 2201
// for slot 0 and 2202 for slot 1.
TEST_F(RecognitionExports, LivenessStartCodes) {
  StandInScript engine("FACEENGINE_SCRIPT"), living("LIVINGREG_SCRIPT");
  ASSERT_EQ(init_(), 1);
  EXPECT_EQ(startLiving(5, 0, 100), 0);
  EXPECT_EQ(LastError(), L"启动活体检测失败(Error-1)|-1");
  EXPECT_EQ(startLiving(0, 7, -1), 0);
  EXPECT_EQ(LastError(), L"启动活体检测失败(Error2200)|2200");
  EXPECT_EQ(startLiving(0, 2, 100), 0);
  EXPECT_EQ(LastError(), L"启动活体检测失败(Error2203)|2203");
  EXPECT_EQ(startLiving(0, 0, 100), 0) << "slot 0 is not started";
  EXPECT_EQ(LastError(), L"启动活体检测失败(Error2201)|2201");
  EXPECT_EQ(startLiving(1, 1, 100), 0);
  EXPECT_EQ(LastError(), L"启动活体检测失败(Error2202)|2202");
}

TEST_F(RecognitionExports, Fingerprints) {
  StandInScript finger("FINGERRECOGNIZER_SCRIPT");
  ASSERT_EQ(init_(), 1);
  std::string print = tmp_ + "/print.bmp";
  ASSERT_EQ(captureFinger(Wide(print).c_str()), 1);
  EXPECT_TRUE(ck_test::PathExists(print));
  float score = -1;
  // A print matched against itself gives the full score; the -1 set before the call shows that the
  // export wrote it.
  ASSERT_EQ(matchFinger(Wide(print).c_str(), Wide(print).c_str(), &score), 1);
  EXPECT_FLOAT_EQ(score, 100.0f);

  // A failure is logged, but the last error stays as it was.
  EXPECT_EQ(matchFinger(nullptr, Wide(print).c_str(), &score), 0);
  // The null path did record its error. This text is kept to show that the two failures below, a
  // .jpg name and a failed match, do not replace it.
  const std::wstring before = LastError();
  EXPECT_EQ(before, L"传入的参数非法(Error-4)|-4");
  EXPECT_EQ(captureFinger(Wide(tmp_ + "/print.jpg").c_str()), 0);
  finger.Write("match_result = 5");
  EXPECT_EQ(matchFinger(Wide(print).c_str(), Wide(print).c_str(), &score), 0);
  EXPECT_EQ(LastError(), before);
}

}  // namespace

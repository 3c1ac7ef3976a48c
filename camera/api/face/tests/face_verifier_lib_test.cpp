// The face verifier bridge against the FaceVerifier stand-in.
#include "api/face/face_verifier_lib.h"
#include "api/frame/error_codes.h"
#include "api/outside/tests/standin_script.h"
#include "face_pictures.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace {

using mvcam::FaceVerifierLib;
using mvcam_test::CountLines;
using mvcam_test::StandInFolder;
using mvcam_test::StandInScript;
namespace err = mvcam::err;

constexpr char kVar[] = "FACEVERIFIER_SCRIPT";

std::wstring Wide(const std::string& s) { return w32::Utf8ToWide(s); }

// Each case calls twice with the same holder. The holder has to be empty after the first failure,
// or the second call would go on with a half-bound library instead of trying again.
TEST(FaceVerifierBridge, AFailedBindingIsReleasedAndTriedAgain) {
  struct Case {
    const char* name;
    const char* script;
    std::wstring folder;
  } cases[] = {
      {"library missing", "", L"/nonexistent/"},
      {"required entry point missing", "missing = VerifyFaceFromBase64", StandInFolder()},
      {"initialisation fails", "init = 5", StandInFolder()},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    StandInScript script(kVar, c.script);
    std::unique_ptr<FaceVerifierLib> lib;
    // A starting value of -1 lets the last check show that a failed binding never writes the
    // score.
    int score = -1;
    EXPECT_EQ(mvcam::FaceVerifyFiles(lib, c.folder, L"/a.jpg", L"/b.jpg", &score), err::kFaceVerifierBinding);
    EXPECT_EQ(lib, nullptr);
    EXPECT_EQ(mvcam::FaceVerifyFiles(lib, c.folder, L"/a.jpg", L"/b.jpg", &score), err::kFaceVerifierBinding)
        << "binds again rather than staying unready";
    auto journal = script.Journal();
    // The two counts are compared with each other, not with a fixed number, so the case where
    // nothing could be loaded passes as well.
    EXPECT_EQ(CountLines(journal, "load"), CountLines(journal, "unload"));
    EXPECT_EQ(score, -1);
  }
}

TEST(FaceVerifierBridge, OptionalEntryPointAndCallsBeforeBinding) {
  // Used without binding, the object answers its own code -201. The free function binds first, so
  // its callers get 1200 for a library that fails to bind.
  FaceVerifierLib unbound;
  int score = -1;
  EXPECT_EQ(unbound.VerifyFiles(L"/a.jpg", L"/b.jpg", &score), err::kFaceVerifierNotReady);

  StandInScript script(kVar, "missing = VerifyFace");
  std::unique_ptr<FaceVerifierLib> lib;
  std::string missing = script.dir() + "/absent.jpg";
  EXPECT_EQ(mvcam::FaceVerifyFiles(lib, StandInFolder(), Wide(missing).c_str(), Wide(missing).c_str(), &score), 2)
      << "bound without VerifyFace; the library's own result passes on";
  EXPECT_NE(lib, nullptr);
  // The library is bound by now, so -4 can only come from the argument check and not from a failed
  // binding.
  EXPECT_EQ(mvcam::FaceVerifyFiles(lib, StandInFolder(), nullptr, L"/b.jpg", &score), err::kBadArgument);
  EXPECT_EQ(mvcam::FaceVerifyFiles(lib, StandInFolder(), L"/a.jpg", L"/b.jpg", nullptr), err::kBadArgument);
  lib.reset();
  auto journal = script.Journal();
  // Stops the test on a short journal, since size() - 2 would wrap around to a huge index.
  ASSERT_GE(journal.size(), 2u);
  // The engine has to be released while the library's code is still loaded, so this line comes
  // directly before the unload.
  EXPECT_EQ(journal[journal.size() - 2], "ReleaseFaceEngine 1");
  EXPECT_EQ(journal.back(), "unload");
}

TEST(FaceVerifierBridge, ScoresOfRealPictures) {
  MVCAM_NEED_FACE_PHOTO();
  StandInScript script(kVar);
  std::string dir = script.dir();
  std::string photo = mvcam_test::FacePhotoPath();
  // The same face, larger and elsewhere in a picture of another size.
  std::string moved = dir + "/moved.png", faceless = dir + "/faceless.png";
  cv::imwrite(moved, mvcam_test::OnCanvas(mvcam_test::FaceCloseUp(3), 700, 500, 200, 60));
  cv::imwrite(faceless, mvcam_test::FacelessPicture(400, 300));

  std::unique_ptr<FaceVerifierLib> lib;
  int same = -1, similar = -1, score = -1;
  ASSERT_EQ(mvcam::FaceVerifyFiles(lib, StandInFolder(), Wide(photo).c_str(), Wide(photo).c_str(), &same), 0);
  EXPECT_EQ(same, 100);
  ASSERT_EQ(mvcam::FaceVerifyFiles(lib, StandInFolder(), Wide(photo).c_str(), Wide(moved).c_str(), &similar), 0);
  // The resized and moved face has no exact expected score, so a range is checked; only a picture
  // against itself must give exactly 100.
  EXPECT_GE(similar, 50);
  EXPECT_LE(similar, 100);
  EXPECT_EQ(mvcam::FaceVerifyFiles(lib, StandInFolder(), Wide(photo).c_str(), Wide(faceless).c_str(), &score), 3)
      << "no face in the second picture";
  script.Write("verify_result = 7");
  // These two pictures gave 0 and a score of 100 above, so the 7 comes from the rewritten script
  // and shows that a library failure passes through unchanged.
  EXPECT_EQ(mvcam::FaceVerifyFiles(lib, StandInFolder(), Wide(photo).c_str(), Wide(photo).c_str(), &score), 7);
}

}  // namespace

/*
 * Binds the verifier library's entry points, creates one engine through them and passes file
 * comparisons to it. A comparison needs a successful Bind first, which FaceVerifyFiles arranges
 * through BindOnce before it calls VerifyFiles. The engine number, the function pointers and the
 * loaded module belong together and are reset together by Release.
 */
#include "api/face/face_verifier_lib.h"

#include "api/frame/error_codes.h"
#include "api/outside/bind_once.h"

namespace mvcam {

void FaceVerifierLib::ClearEntryPoints() {
  init_ = nullptr;
  detectFace_ = nullptr;
  detectFaceFromFile_ = nullptr;
  detectFaceFromBase64_ = nullptr;
  verifyFace_ = nullptr;
  verifyFaceFromFile_ = nullptr;
  verifyFaceFromBase64_ = nullptr;
  release_ = nullptr;
}

int FaceVerifierLib::Bind(const std::wstring& folder) {
  // Binding again starts from nothing: an earlier engine is released before its module is
  // replaced.
  Release();
  if (!module_.Load(folder, L"FaceVerifier.dll")) return err::kFaceVerifierLibrary;
  init_ = module_.Find<int (*)(int*)>("InitFaceEngine");
  detectFace_ = module_.Find<int (*)(int, const unsigned char*, int, int, int32_t*, int*)>("DetectFace");
  detectFaceFromFile_ = module_.Find<int (*)(int, const wchar_t*, int32_t*, int*)>("DetectFaceFromFile");
  detectFaceFromBase64_ = module_.Find<int (*)(int, const char*, int32_t*, int*)>("DetectFaceFromBase64");
  verifyFace_ = module_.Find<int (*)(int, const unsigned char*, int, int, const unsigned char*, int, int, int*)>(
      "VerifyFace");
  verifyFaceFromFile_ = module_.Find<int (*)(int, const wchar_t*, const wchar_t*, int*)>("VerifyFaceFromFile");
  verifyFaceFromBase64_ = module_.Find<int (*)(int, const char*, const char*, int*)>("VerifyFaceFromBase64");
  release_ = module_.Find<int (*)(int)>("ReleaseFaceEngine");
  // Returning here leaves engine_ at 0, so VerifyFiles on this object answers
  // kFaceVerifierNotReady.
  if (!init_ || !release_ || !detectFace_ || !detectFaceFromFile_ || !detectFaceFromBase64_ || !verifyFaceFromFile_ ||
      !verifyFaceFromBase64_)
    return err::kFaceVerifierLibrary;
  int engine = 0;
  int code = init_(&engine);
  // Zero in engine_ stands for no engine, so the number is kept only when initialisation
  // succeeded.
  if (code == 0) engine_ = engine;
  return code;
}

void FaceVerifierLib::Release() {
  // The release function lives inside the library, so it has to run before Unload; the pointers
  // are cleared last because they would dangle afterwards.
  if (engine_ != 0 && release_) release_(engine_);
  engine_ = 0;
  module_.Unload();
  ClearEntryPoints();
}

int FaceVerifierLib::VerifyFiles(const wchar_t* picture1, const wchar_t* picture2, int* score) {
  if (!module_.loaded() || engine_ == 0 || !verifyFaceFromFile_) return err::kFaceVerifierNotReady;
  return verifyFaceFromFile_(engine_, picture1, picture2, score);
}

int FaceVerifyFiles(std::unique_ptr<FaceVerifierLib>& lib, const std::wstring& folder, const wchar_t* picture1,
                    const wchar_t* picture2, int* score) {
  if (!picture1 || !picture2 || !score) return err::kBadArgument;
  // Whatever code the binding gave, the caller gets the one binding code, so an initialisation
  // result cannot be mistaken for a comparison result.
  if (BindOnce(lib, folder) != err::kOk) return err::kFaceVerifierBinding;
  return lib->VerifyFiles(picture1, picture2, score);
}

}  // namespace mvcam

// The face verifier library ("FaceVerifier.dll"): compares two face
// pictures for the person-against-ID-photo check.
#pragma once

#include "api/outside/outside_module.h"

#include <memory>
#include <string>

namespace mvcam {

class FaceVerifierLib {
 public:
  FaceVerifierLib() = default;
  ~FaceVerifierLib() { Release(); }
  FaceVerifierLib(const FaceVerifierLib&) = delete;
  FaceVerifierLib& operator=(const FaceVerifierLib&) = delete;

  // 0; -200 not loadable or an entry point it needs missing; else the
  // result of the library's initialisation.
  int Bind(const std::wstring& folder);
  void Release();

  // -201 without library or engine, else the library's result (0 with the
  // score written).
  int VerifyFiles(const wchar_t* picture1, const wchar_t* picture2, int* score);

 private:
  void ClearEntryPoints();

  OutsideModule module_;
  int engine_ = 0;
  int (*init_)(int*) = nullptr;
  int (*detectFace_)(int, const unsigned char*, int, int, int32_t*, int*) = nullptr;
  int (*detectFaceFromFile_)(int, const wchar_t*, int32_t*, int*) = nullptr;
  int (*detectFaceFromBase64_)(int, const char*, int32_t*, int*) = nullptr;
  int (*verifyFace_)(int, const unsigned char*, int, int, const unsigned char*, int, int, int*) = nullptr;
  int (*verifyFaceFromFile_)(int, const wchar_t*, const wchar_t*, int*) = nullptr;
  int (*verifyFaceFromBase64_)(int, const char*, const char*, int*) = nullptr;
  int (*release_)(int) = nullptr;
};

// The comparison as the session runs it: binds when it holds no record
// (a failed binding gives 1200 and leaves no record, so the next call binds
// again), then compares.
int FaceVerifyFiles(std::unique_ptr<FaceVerifierLib>& lib, const std::wstring& folder, const wchar_t* picture1,
                    const wchar_t* picture2, int* score);

}  // namespace mvcam

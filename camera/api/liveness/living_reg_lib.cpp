/*
 * Binds the outside liveness library at run time and passes eye scoring on to it. Bind loads the
 * module, finds the entry points and opens the system with the model file; EyeScore needs that
 * system and gives 0 without it, and Release takes everything down again.
 */
#include "api/liveness/living_reg_lib.h"

#include "api/frame/error_codes.h"
#include "api/outside/bind_once.h"
#include "api/outside/library_folder.h"

#include <w32/unicode.h>

namespace mvcam {
namespace {
// The liveness library's system did not open with the model.
constexpr int kSystemNotOpened = -10;
}  // namespace

void LivingRegLib::ClearEntryPoints() {
  initialize_ = nullptr;
  eyeBlink_ = nullptr;
  release_ = nullptr;
}

int LivingRegLib::Bind(const std::wstring& folder) {
  Release();
  if (!module_.Load(folder, L"LivingReg.dll")) return err::kFaceEngineLibrary;
  initialize_ = module_.Find<void* (*)(const char*)>("InitializeSystem");
  eyeBlink_ = module_.Find<float (*)(void*, const unsigned char*, int, int, int, int, int, int)>("EyeBlinkIdentify");
  release_ = module_.Find<int (*)(void*)>("ReleaseSystem");
  // All three functions or none: a system that could not be released is not opened either. Bind
  // then still returns 0, with no system.
  if (!initialize_ || !eyeBlink_ || !release_) {
    module_.Unload();
    ClearEntryPoints();
  }
  if (initialize_) {
    std::string model = w32::WideToUtf8(PathInFolder(folder, kLivenessModelFile));
    system_ = initialize_(model.c_str());
    if (!system_) return kSystemNotOpened;
  }
  return err::kOk;
}

void LivingRegLib::Release() {
  // Must come before the unload, as release_ points into the module.
  if (system_ && release_) release_(system_);
  system_ = nullptr;
  module_.Unload();
  ClearEntryPoints();
}

float LivingRegLib::EyeScore(const cv::Mat& face, int left, int top, int right, int bottom) const {
  // Only columns and rows are passed on, no row length, so the rows must lie without gaps.
  if (!system_ || !eyeBlink_ || face.empty() || face.type() != CV_8UC3 || !face.isContinuous()) return 0.0f;
  return eyeBlink_(system_, face.data, face.cols, face.rows, left, top, right, bottom);
}

int BindLivingReg(std::unique_ptr<LivingRegLib>& lib, const std::wstring& folder) {
  return BindOnce(lib, folder);
}

}  // namespace mvcam

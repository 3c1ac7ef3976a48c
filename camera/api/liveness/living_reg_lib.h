// The liveness library ("LivingReg.dll") with its model file: eye scores
// for the blink check. One per session, shared by the liveness threads.
#pragma once

#include "api/outside/outside_module.h"

#include <opencv2/core.hpp>

#include <memory>
#include <string>

namespace mvcam {

constexpr wchar_t kLivenessModelFile[] = L"lr_res_network_0.1.dat";

class LivingRegLib {
 public:
  LivingRegLib() = default;
  ~LivingRegLib() { Release(); }
  LivingRegLib(const LivingRegLib&) = delete;
  LivingRegLib& operator=(const LivingRegLib&) = delete;

  // Loads the library and opens its system with the model beside it:
  // 0; -100 not loadable; -10 the system did not open. A library without
  // its initialiser or scorer is unloaded and leaves scores of 0.
  int Bind(const std::wstring& folder);
  void Release();

  // The eye score of `face` (a packed 24-bit BGR picture of the face
  // region) for the eye box given relative to it; 0 without a system.
  float EyeScore(const cv::Mat& face, int left, int top, int right, int bottom) const;

 private:
  void ClearEntryPoints();

  OutsideModule module_;
  void* system_ = nullptr;
  void* (*initialize_)(const char*) = nullptr;
  float (*eyeBlink_)(void*, const unsigned char*, int, int, int, int, int, int) = nullptr;
  int (*release_)(void*) = nullptr;
};

// Binds when the session holds no record; a failed binding leaves none.
int BindLivingReg(std::unique_ptr<LivingRegLib>& lib, const std::wstring& folder);

}  // namespace mvcam

// The face engine library ("FaceEngine.dll"): faces and landmark points in
// live frames for face tracking and the liveness checks. One per session,
// shared by their threads.
#pragma once

#include "api/face/face_records.h"
#include "api/outside/outside_module.h"

#include <opencv2/core.hpp>

#include <memory>
#include <string>
#include <vector>

namespace mvcam {

// Room for the faces FaceDetect may report, and for those FaceAlign may
// report with their landmarks.
constexpr int kDetectFaceRoom = 256;
constexpr int kAlignFaceRoom = 32;

class FaceEngineLib {
 public:
  FaceEngineLib() = default;
  ~FaceEngineLib() { Release(); }
  FaceEngineLib(const FaceEngineLib&) = delete;
  FaceEngineLib& operator=(const FaceEngineLib&) = delete;

  // 0; -100 not loadable; -101 no engine, or an entry point it needs is
  // missing (the library is unloaded again).
  int Bind(const std::wstring& folder);
  // Destroys the engine and unloads the library.
  void Release();
  bool ready() const { return engine_ != nullptr; }

  // The face with the largest area (the first of equal ones): -102 no
  // engine, -106 empty frame, -107 detection failed, -108 no face with a
  // positive area.
  int DetectLargestFace(const cv::Mat& frame, FaceRecord* face) const;
  // The same for FaceAlign, with the face's five points put into `points`
  // (emptied first).
  int DetectFaceLandmarks(const cv::Mat& frame, FaceRecord* face, std::vector<cv::Point>* points) const;

 private:
  void ClearEntryPoints();

  OutsideModule module_;
  void* engine_ = nullptr;
  void* (*initialize_)(const void*) = nullptr;
  int (*detect_)(void*, const unsigned char*, int, int, FaceRecord*, int*) = nullptr;
  int (*align_)(void*, const unsigned char*, int, int, FaceRecord*, FaceLandmarks*, int*) = nullptr;
  int (*verify_)(void*, const unsigned char*, int, int, const unsigned char*, int, int, float*) = nullptr;
  int (*destroy_)(void*) = nullptr;
};

// Binds when the session holds no record; a failed binding leaves none.
int BindFaceEngine(std::unique_ptr<FaceEngineLib>& lib, const std::wstring& folder);

// A frame as the library takes it: 24-bit BGR rows packed without gaps.
cv::Mat PackedBgr(const cv::Mat& frame);

}  // namespace mvcam

/*
 * Finds the largest face in a frame, on request with its landmarks, through functions looked up in
 * FaceEngine.dll. Bind loads the library and creates one engine, which the detection methods use
 * until Release destroys it and unloads the library. Each frame first goes through PackedBgr,
 * because the library gets only a pointer, a width and a height and no row length. LargestFace
 * then picks one of the returned records. Without a bound engine, detection returns
 * kFaceEngineMissing.
 */
#include "api/face/face_engine_lib.h"

#include "api/frame/error_codes.h"
#include "api/outside/bind_once.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>

namespace mvcam {
namespace {

// The library's initialisation block: its magic, its size and the smallest
// face worth reporting (0: the library's own).
struct FaceEngineInitBlock {
  // Filled with exactly eight characters, so there is no room for a terminator and it must not be
  // read as a string.
  char magic[8];
  int32_t size;
  int32_t minFaceSize;
  uint8_t reserved[112];
};
// The library receives only a raw pointer, so the layout has to match: 8 + 4 + 4 + 112 = 128.
static_assert(sizeof(FaceEngineInitBlock) == 128, "the block is 128 bytes");

FaceEngineInitBlock FreshInitBlock() {
  FaceEngineInitBlock block;
  std::memset(&block, 0, sizeof block);
  std::memcpy(block.magic, "FACEENG1", 8);
  block.size = sizeof block;
  return block;
}

// The largest face with a positive area, the first of equal ones; -1 when
// none has one.
int LargestFace(const FaceRecord* faces, int count) {
  int best = -1;
  int64_t bestArea = 0;
  for (int i = 0; i < count; ++i) {
    // Widened before multiplying: 70000 * 70000 = 4900000000 would not fit in 32 bits.
    int64_t area = static_cast<int64_t>(faces[i].width) * faces[i].height;
    // Both sides are tested because two negative ones, such as -10 * -10, would give a positive
    // area. The strict comparison keeps the first of equal faces.
    if (faces[i].width > 0 && faces[i].height > 0 && area > bestArea) {
      best = i;
      bestArea = area;
    }
  }
  return best;
}

}  // namespace

// Gives an empty Mat for an empty frame or an unsupported type. A packed BGR frame is returned
// without a copy and shares its pixels with the caller's frame, so the result should only be read.
cv::Mat PackedBgr(const cv::Mat& frame) {
  if (frame.empty()) return cv::Mat();
  cv::Mat bgr;
  if (frame.type() == CV_8UC3)
    bgr = frame;
  else if (frame.type() == CV_8UC1)
    cv::cvtColor(frame, bgr, cv::COLOR_GRAY2BGR);
  else if (frame.type() == CV_8UC4)
    cv::cvtColor(frame, bgr, cv::COLOR_BGRA2BGR);
  else
    return cv::Mat();
  // A view cut out of a larger image has gaps between its rows; cloning closes them.
  return bgr.isContinuous() ? bgr : bgr.clone();
}

void FaceEngineLib::ClearEntryPoints() {
  initialize_ = nullptr;
  detect_ = nullptr;
  align_ = nullptr;
  verify_ = nullptr;
  destroy_ = nullptr;
}

int FaceEngineLib::Bind(const std::wstring& folder) {
  Release();
  // Its own libraries lie beside it.
  if (!module_.Load(folder, L"FaceEngine.dll", LOAD_WITH_ALTERED_SEARCH_PATH)) return err::kFaceEngineLibrary;
  // The number after @ is the size of the arguments in bytes under 32-bit stdcall: the six of
  // FaceDetect make 24. It must agree with the parameter list given here.
  initialize_ = module_.Find<void* (*)(const void*)>("InitializeFaceEngine@4");
  detect_ = module_.Find<int (*)(void*, const unsigned char*, int, int, FaceRecord*, int*)>("FaceDetect@24");
  align_ = module_.Find<int (*)(void*, const unsigned char*, int, int, FaceRecord*, FaceLandmarks*, int*)>(
      "FaceAlign@28");
  verify_ = module_.Find<int (*)(void*, const unsigned char*, int, int, const unsigned char*, int, int, float*)>(
      "FaceVertification@32");
  destroy_ = module_.Find<int (*)(void*)>("DestroyFaceEngine@4");
  if (initialize_) {
    FaceEngineInitBlock block = FreshInitBlock();
    engine_ = initialize_(&block);
  }
  // Detection and alignment may be missing, since their methods test for them on each call. The
  // other entry points are required.
  if (!engine_ || !initialize_ || !verify_ || !destroy_) {
    // An engine without its destroyer, or a library without its
    // verification, is not kept: nothing may call into an unloaded library.
    if (engine_ && destroy_) destroy_(engine_);
    engine_ = nullptr;
    module_.Unload();
    ClearEntryPoints();
    return err::kFaceEngineNotCreated;
  }
  return err::kOk;
}

void FaceEngineLib::Release() {
  // The engine has to go first, because destroy_ points into the library that is unloaded next.
  if (engine_ && destroy_) destroy_(engine_);
  engine_ = nullptr;
  module_.Unload();
  ClearEntryPoints();
}

int FaceEngineLib::DetectLargestFace(const cv::Mat& frame, FaceRecord* face) const {
  if (!engine_) return err::kFaceEngineMissing;
  cv::Mat bgr = PackedBgr(frame);
  if (bgr.empty()) return err::kFaceEmptyFrame;
  if (!detect_) return err::kFaceDetectFailed;
  // Zeroed, so a record the library leaves unfilled has no area and LargestFace passes over it.
  FaceRecord faces[kDetectFaceRoom] = {};
  int count = kDetectFaceRoom;
  if (detect_(engine_, bgr.data, bgr.cols, bgr.rows, faces, &count) != 0) return err::kFaceDetectFailed;
  // The library overwrites count, so it is limited to the array's size before it is used as a loop
  // bound.
  int best = LargestFace(faces, std::clamp(count, 0, kDetectFaceRoom));
  if (best < 0) return err::kNoFace;
  *face = faces[best];
  return err::kOk;
}

int FaceEngineLib::DetectFaceLandmarks(const cv::Mat& frame, FaceRecord* face, std::vector<cv::Point>* points) const {
  // Cleared before any check, so every failure leaves the list empty and no points of an earlier
  // frame remain.
  points->clear();
  if (!engine_) return err::kFaceEngineMissing;
  cv::Mat bgr = PackedBgr(frame);
  if (bgr.empty()) return err::kFaceEmptyFrame;
  if (!align_) return err::kFaceDetectFailed;
  // Landmark records for every face record handed over.
  FaceRecord faces[kAlignFaceRoom] = {};
  FaceLandmarks landmarks[kAlignFaceRoom] = {};
  int count = kAlignFaceRoom;
  align_(engine_, bgr.data, bgr.cols, bgr.rows, faces, landmarks, &count);
  int best = LargestFace(faces, std::clamp(count, 0, kAlignFaceRoom));
  if (best < 0) return err::kNoFace;
  *face = faces[best];
  // Landmarks and faces share their index, so best selects the points that belong to the chosen
  // face.
  for (auto& p : landmarks[best].points) points->emplace_back(p.x, p.y);
  return err::kOk;
}

int BindFaceEngine(std::unique_ptr<FaceEngineLib>& lib, const std::wstring& folder) {
  return BindOnce(lib, folder);
}

}  // namespace mvcam

// Stand-in for the face engine library: faces and landmark points in live
// frames, found with OpenCV's cascade classifiers (README.md).
#include "face_kit.h"
#include "registry.h"
#include "script.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr char kScript[] = "FACEENGINE_SCRIPT";

// The initialisation block the caller hands over.
struct InitBlock {
  char magic[8];        // "FACEENG1"
  int32_t size;         // 128
  int32_t minFaceSize;  // smallest face in pixels; 0 for 24
  uint8_t reserved[112];
};
static_assert(sizeof(InitBlock) == 128, "the block is 128 bytes");

constexpr int kFaceRecords = 256;  // room FaceDetect may fill at most

// Results of this library.
constexpr int kBadEngine = 1;
constexpr int kBadArgument = 2;

struct Engine {
  facekit::Detector detector;
};

standin::Registry<Engine, uintptr_t> g_engines(0x1000);

Engine* Find(void* handle) { return g_engines.Find(reinterpret_cast<uintptr_t>(handle)); }

// Frames come as packed 24-bit BGR rows.
cv::Mat Frame(const unsigned char* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return cv::Mat();
  return cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(pixels));
}

// The room the caller gives: *count on entry when it lies in 1..limit.
int Room(const int* count, int limit) { return *count > 0 && *count < limit ? *count : limit; }

void* InitializeFaceEngine(const void* block) {
  auto script = standin::Script::Load(kScript);
  void* handle = nullptr;
  InitBlock b;
  if (block && script.Int("init", 1) != 0) {
    std::memcpy(&b, block, sizeof b);
    auto engine = std::make_unique<Engine>();
    if (std::memcmp(b.magic, "FACEENG1", 8) == 0 && b.size == 128 &&
        engine->detector.Load(script.Text("cascades", facekit::kDefaultCascadeFolder), b.minFaceSize)) {
      handle = reinterpret_cast<void*>(g_engines.Add(std::move(engine)));
    }
  }
  standin::Journal(kScript, "InitializeFaceEngine -> %s", handle ? "engine" : "0");
  return handle;
}

// What FaceDetect and FaceAlign share once their arguments are checked: the
// scripted result under `resultKey` when it is not 0, else the frame and
// its faces, as many as the caller has room for. *count is 0 until the
// caller has filled its records.
int FacesOfFrame(const Engine& engine, const char* resultKey, const unsigned char* pixels, int width, int height,
                 int* count, cv::Mat* frame, std::vector<cv::Rect>* found) {
  int room = Room(count, kFaceRecords);
  *count = 0;
  int result = static_cast<int>(standin::Script::Load(kScript).Int(resultKey, 0));
  if (result != 0) return result;
  *frame = Frame(pixels, width, height);
  if (frame->empty()) return kBadArgument;
  *found = engine.detector.Faces(*frame);
  if (static_cast<int>(found->size()) > room) found->resize(static_cast<size_t>(room));
  return 0;
}

int FaceDetect(void* handle, const unsigned char* pixels, int width, int height, int32_t* faces, int* count) {
  Engine* engine = Find(handle);
  if (!engine) return kBadEngine;
  if (!faces || !count) return kBadArgument;
  cv::Mat frame;
  std::vector<cv::Rect> found;
  int result = FacesOfFrame(*engine, "detect_result", pixels, width, height, count, &frame, &found);
  if (result != 0) return result;
  int n = static_cast<int>(found.size());
  for (int i = 0; i < n; ++i) {
    faces[4 * i] = found[i].x;
    faces[4 * i + 1] = found[i].y;
    faces[4 * i + 2] = found[i].width;
    faces[4 * i + 3] = found[i].height;
  }
  *count = n;
  return 0;
}

int FaceAlign(void* handle, const unsigned char* pixels, int width, int height, int32_t* faces, int32_t* points,
              int* count) {
  Engine* engine = Find(handle);
  if (!engine) return kBadEngine;
  if (!faces || !points || !count) return kBadArgument;
  cv::Mat frame;
  std::vector<cv::Rect> found;
  int result = FacesOfFrame(*engine, "align_result", pixels, width, height, count, &frame, &found);
  if (result != 0) return result;
  int n = static_cast<int>(found.size());
  for (int i = 0; i < n; ++i) {
    const cv::Rect& f = found[i];
    int32_t* face = faces + 4 * i;
    face[0] = f.x, face[1] = f.y, face[2] = f.width, face[3] = f.height;
    facekit::Landmarks marks = engine->detector.Points(frame, f);
    for (int k = 0; k < 5; ++k) {
      points[10 * i + 2 * k] = marks[k].x;
      points[10 * i + 2 * k + 1] = marks[k].y;
    }
  }
  *count = n;
  return 0;
}

int FaceVertification(void* handle, const unsigned char* pixels1, int width1, int height1,
                      const unsigned char* pixels2, int width2, int height2, float* score) {
  Engine* engine = Find(handle);
  if (!engine) return kBadEngine;
  cv::Mat a = Frame(pixels1, width1, height1), b = Frame(pixels2, width2, height2);
  if (a.empty() || b.empty() || !score) return kBadArgument;
  auto fa = engine->detector.Faces(a), fb = engine->detector.Faces(b);
  if (fa.empty() || fb.empty()) return 3;
  *score = static_cast<float>(facekit::CompareFaces(a, fa[0], b, fb[0]));
  return 0;
}

int DestroyFaceEngine(void* handle) {
  std::unique_ptr<Engine> gone = g_engines.Take(reinterpret_cast<uintptr_t>(handle));
  standin::Journal(kScript, "DestroyFaceEngine%s", gone ? "" : " (unknown engine)");
  return gone ? 0 : kBadEngine;
}

__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

STANDIN_ENTRY(kScript, InitializeFaceEngine, InitializeFaceEngine);
STANDIN_ENTRY(kScript, FaceDetect, FaceDetect);
STANDIN_ENTRY(kScript, FaceAlign, FaceAlign);
STANDIN_ENTRY(kScript, FaceVertification, FaceVertification);
STANDIN_ENTRY(kScript, DestroyFaceEngine, DestroyFaceEngine);

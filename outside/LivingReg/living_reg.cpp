// Stand-in for the liveness library: scores an eye region as open or
// closed with the eye cascade its model file names (README.md).
#include "face_kit.h"
#include "registry.h"
#include "script.h"

#include <w32/path.h>

#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr char kScript[] = "LIVINGREG_SCRIPT";
// A model file has to begin with this text; LoadModel refuses it otherwise.
constexpr char kModelHeader[] = "LRNET 0.1";

// One loaded model: the detector plus the settings that turn its yes or no into a score. LoadModel
// overwrites the three numbers with those of the model file and falls back to the same defaults
// there, so a changed default has to be changed in both places.
struct System {
  facekit::Detector detector;
  double margin = 0.5;
  float openScore = 1.5f;
  float closedScore = -2.5f;
};

// Owns the loaded systems. The handle a caller holds is the registry key cast to a pointer type,
// so it is looked up and never dereferenced.
standin::Registry<System, uintptr_t> g_systems(0x2000);
std::mutex g_lock;      // guards g_scripted
// Shared by all systems; neither InitializeSystem nor ReleaseSystem sets it back.
size_t g_scripted = 0;  // scripted scores handed out since load

// Appends to `text` without clearing it. False means the file could not be opened; a read error
// part way ends the loop just as the end of the file does.
bool ReadText(const std::string& hostPath, std::string* text) {
  FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  std::fclose(f);
  return true;
}

std::unique_ptr<System> LoadModel(const char* modelPath) {
  std::string text;
  if (!modelPath || !ReadText(w32::ToHostPath(std::string_view(modelPath)), &text)) return nullptr;
  // sizeof counts the terminator, so the comparison covers the 9 visible characters. A shorter
  // file compares unequal and is refused too.
  if (text.compare(0, sizeof kModelHeader - 1, kModelHeader) != 0) return nullptr;
  auto model = standin::Script::Parse(text);
  auto system = std::make_unique<System>();
  std::string folder = model.Text("cascades", facekit::kDefaultCascadeFolder);
  // The eye cascade is the only one accepted; a model naming another gives no system.
  if (model.Text("cascade", "haarcascade_eye.xml") != "haarcascade_eye.xml") return nullptr;
  if (!system->detector.Load(folder)) return nullptr;
  system->margin = model.Number("margin", 0.5);
  system->openScore = static_cast<float>(model.Number("open_score", 1.5));
  system->closedScore = static_cast<float>(model.Number("closed_score", -2.5));
  return system;
}

void* InitializeSystem(const char* modelPath) {
  auto script = standin::Script::Load(kScript);
  void* handle = nullptr;
  // init=0 in the script makes the call fail before the model file is even opened.
  if (script.Int("init", 1) != 0) {
    if (auto system = LoadModel(modelPath)) {
      handle = reinterpret_cast<void*>(g_systems.Add(std::move(system)));
    }
  }
  standin::Journal(kScript, "InitializeSystem %s -> %s", modelPath ? modelPath : "(null)", handle ? "system" : "0");
  return handle;
}

// An unknown handle, null pixels or an empty picture gives 0 at once, with no journal line and no
// scripted score used up.
float EyeBlinkIdentify(void* handle, const unsigned char* pixels, int width, int height, int left, int top,
                       int right, int bottom) {
  System* system = g_systems.Find(reinterpret_cast<uintptr_t>(handle));
  if (!system || !pixels || width <= 0 || height <= 0) return 0.0f;
  // A script's scores come first, one a call, in order.
  auto scores = standin::Script::Load(kScript).List("scores");
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // The script is loaded again on each call but the position is kept: with two scores, calls one
    // and two return them and the third falls through to the detector.
    if (g_scripted < scores.size()) {
      float s = std::stof(scores[g_scripted++]);
      standin::Journal(kScript, "EyeBlinkIdentify %dx%d [%d %d %d %d] -> %.2f", width, height, left, top, right,
                       bottom, s);
      return s;
    }
  }
  // Wraps the caller's pixels without a copy, as rows of 3 bytes a pixel with no padding between
  // them. The Mat constructor takes a non-const pointer, hence the cast.
  cv::Mat region(height, width, CV_8UC3, const_cast<unsigned char*>(pixels));
  int w = right - left, h = bottom - top;
  // The box grows by the margin on each side, then is clipped to the picture. With margin 0.5,
  // left 100 and right 140 give w 40 and mx 20, so the region runs from 80 to 160.
  int mx = static_cast<int>(w * system->margin), my = static_cast<int>(h * system->margin);
  cv::Rect eye = cv::Rect(left - mx, top - my, w + 2 * mx, h + 2 * my) & cv::Rect(0, 0, width, height);
  // The area test has to come first: a box wholly outside the picture leaves an empty region,
  // which scores as closed without reaching the detector.
  float s = eye.area() > 0 && system->detector.EyeOpen(region(eye)) ? system->openScore : system->closedScore;
  standin::Journal(kScript, "EyeBlinkIdentify %dx%d [%d %d %d %d] -> %.2f", width, height, left, top, right, bottom,
                   s);
  return s;
}

int ReleaseSystem(void* handle) {
  // Take removes the system from the registry and `gone` destroys it on return, so releasing the
  // same handle again answers 1.
  std::unique_ptr<System> gone = g_systems.Take(reinterpret_cast<uintptr_t>(handle));
  standin::Journal(kScript, "ReleaseSystem%s", gone ? "" : " (unknown system)");
  return gone ? 0 : 1;
}

__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

STANDIN_ENTRY(kScript, InitializeSystem, InitializeSystem);
STANDIN_ENTRY(kScript, EyeBlinkIdentify, EyeBlinkIdentify);
STANDIN_ENTRY(kScript, ReleaseSystem, ReleaseSystem);

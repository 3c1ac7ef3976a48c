// Stand-in for the face verifier library: compares the largest faces of two
// pictures (files, Base64 texts or frames) and detects faces (README.md).
#include "face_kit.h"
#include "registry.h"
#include "script.h"

#include <w32/path.h>
#include <w32/unicode.h>

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char kScript[] = "FACEVERIFIER_SCRIPT";
constexpr int kFaceRecords = 64;  // room the Detect entry points fill at most

// Results of this library.
constexpr int kBadEngine = 1;
constexpr int kUnreadable = 2;
constexpr int kNoFace = 3;
constexpr int kBadArgument = 4;
constexpr int kInitFailed = 5;

struct Engine {
  facekit::Detector detector;
};

standin::Registry<Engine, int> g_engines(1);

Engine* Find(int handle) { return g_engines.Find(handle); }

// Gives an empty picture for a null path or a file that cannot be read as a picture, which Detect
// and Verify report as kUnreadable.
cv::Mat FromFile(const wchar_t* path) {
  if (!path) return cv::Mat();
  return cv::imread(w32::ToHostPath(std::wstring_view(path)), cv::IMREAD_COLOR);
}

// Decodes by hand, collecting six bits per character and giving out a byte whenever eight are
// there. For "TWFu", T leaves 6 bits; W makes 12, gives 77 ('M') and leaves 4; F makes 10, gives
// 'a' and leaves 2; u makes 8 and gives 'n'. Text that holds no picture ends as an empty one.
cv::Mat FromBase64(const char* text) {
  if (!text) return cv::Mat();
  static const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<uchar> bytes;
  uint32_t bits = 0;
  int count = 0;
  // Padding ends the text; bits still waiting for a full byte are dropped.
  for (const char* p = text; *p && *p != '='; ++p) {
    size_t v = kAlphabet.find(*p);
    if (v == std::string::npos) continue;  // line breaks and blanks
    // Bits already given out stay above the waiting ones and in time fall off the top; the mask
    // below keeps them out of the byte.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if ((count += 6) >= 8) {
      count -= 8;
      bytes.push_back(static_cast<uchar>((bits >> count) & 0xFF));
    }
  }
  return bytes.empty() ? cv::Mat() : cv::imdecode(bytes, cv::IMREAD_COLOR);
}

// Wraps the caller's pixels without copying, so they must stay valid until the call returns. Rows
// are packed, width x 3 bytes each. The cast only satisfies the constructor; detection reads the
// pixels and works on a grey copy.
cv::Mat FromFrame(const unsigned char* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return cv::Mat();
  return cv::Mat(height, width, CV_8UC3, const_cast<unsigned char*>(pixels));
}

// Shared by the three DetectFace entry points, which differ only in how they get the picture. Each
// face takes four numbers, so face 2 fills faces[8] to faces[11].
int Detect(int handle, const cv::Mat& picture, int32_t* faces, int* count) {
  Engine* engine = Find(handle);
  if (!engine) return kBadEngine;
  if (!faces || !count) return kBadArgument;
  // A count of 1 to 63 on entry is taken as the caller's room. Anything else, 0 included, means 64
  // records, so `faces` must then hold 256 numbers.
  int room = *count > 0 && *count < kFaceRecords ? *count : kFaceRecords;
  *count = 0;
  if (picture.empty()) return kUnreadable;
  auto found = engine->detector.Faces(picture);
  // Faces come largest first, so a small room loses the smallest ones.
  int n = std::min<int>(static_cast<int>(found.size()), room);
  for (int i = 0; i < n; ++i) {
    faces[4 * i] = found[i].x;
    faces[4 * i + 1] = found[i].y;
    faces[4 * i + 2] = found[i].width;
    faces[4 * i + 3] = found[i].height;
  }
  *count = n;
  // Finding nothing is a result of its own, with *count left at 0.
  return n > 0 ? 0 : kNoFace;
}

// The pictures arrive already decoded. A bad engine is reported before a missing `score`, and both
// win over the scripted result; a scripted result other than 0 skips the comparison. *score is
// written only when the result is 0.
int Verify(int handle, const cv::Mat& a, const cv::Mat& b, int* score, const char* what) {
  Engine* engine = Find(handle);
  int result = static_cast<int>(standin::Script::Load(kScript).Int("verify_result", 0));
  if (!engine) {
    result = kBadEngine;
  } else if (!score) {
    result = kBadArgument;
  } else if (result == 0) {
    if (a.empty() || b.empty()) {
      result = kUnreadable;
    } else {
      auto fa = engine->detector.Faces(a), fb = engine->detector.Faces(b);
      if (fa.empty() || fb.empty()) {
        result = kNoFace;
      } else {
        *score = facekit::CompareFaces(a, fa[0], b, fb[0]);
      }
    }
  }
  // The score is read back only on success, since otherwise the caller's variable may hold nothing
  // yet.
  standin::Journal(kScript, "%s -> %d %d", what, result, result == 0 && score ? *score : 0);
  return result;
}

// *handle is written only when the cascades have loaded. A null `handle` is reported even if the
// script asks for another result.
int InitFaceEngine(int* handle) {
  auto script = standin::Script::Load(kScript);
  int result = static_cast<int>(script.Int("init", 0));
  if (!handle) {
    result = kBadArgument;
  } else if (result == 0) {
    auto engine = std::make_unique<Engine>();
    if (engine->detector.Load(script.Text("cascades", facekit::kDefaultCascadeFolder))) {
      *handle = g_engines.Add(std::move(engine));
    } else {
      result = kInitFailed;
    }
  }
  standin::Journal(kScript, "InitFaceEngine -> %d", result);
  return result;
}

int ReleaseFaceEngine(int handle) {
  // Take hands over ownership, so the engine is destroyed when this function returns.
  std::unique_ptr<Engine> gone = g_engines.Take(handle);
  standin::Journal(kScript, "ReleaseFaceEngine %d", handle);
  return gone ? 0 : kBadEngine;
}

int DetectFace(int handle, const unsigned char* pixels, int width, int height, int32_t* faces, int* count) {
  return Detect(handle, FromFrame(pixels, width, height), faces, count);
}

int DetectFaceFromFile(int handle, const wchar_t* path, int32_t* faces, int* count) {
  return Detect(handle, FromFile(path), faces, count);
}

int DetectFaceFromBase64(int handle, const char* text, int32_t* faces, int* count) {
  return Detect(handle, FromBase64(text), faces, count);
}

int VerifyFace(int handle, const unsigned char* pixels1, int width1, int height1, const unsigned char* pixels2,
               int width2, int height2, int* score) {
  return Verify(handle, FromFrame(pixels1, width1, height1), FromFrame(pixels2, width2, height2), score,
                "VerifyFace");
}

int VerifyFaceFromFile(int handle, const wchar_t* path1, const wchar_t* path2, int* score) {
  return Verify(handle, FromFile(path1), FromFile(path2), score, "VerifyFaceFromFile");
}

int VerifyFaceFromBase64(int handle, const char* text1, const char* text2, int* score) {
  return Verify(handle, FromBase64(text1), FromBase64(text2), score, "VerifyFaceFromBase64");
}

__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

STANDIN_ENTRY(kScript, InitFaceEngine, InitFaceEngine);
STANDIN_ENTRY(kScript, DetectFace, DetectFace);
STANDIN_ENTRY(kScript, DetectFaceFromFile, DetectFaceFromFile);
STANDIN_ENTRY(kScript, DetectFaceFromBase64, DetectFaceFromBase64);
STANDIN_ENTRY(kScript, VerifyFace, VerifyFace);
STANDIN_ENTRY(kScript, VerifyFaceFromFile, VerifyFaceFromFile);
STANDIN_ENTRY(kScript, VerifyFaceFromBase64, VerifyFaceFromBase64);
STANDIN_ENTRY(kScript, ReleaseFaceEngine, ReleaseFaceEngine);

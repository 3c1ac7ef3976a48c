// Stand-in for the fingerprint library: captures, features and scores by
// scripted answers, with content-derived defaults (README.md).
#include "registry.h"
#include "script.h"

#include <w32/path.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr char kScript[] = "FINGERRECOGNIZER_SCRIPT";
constexpr size_t kFeatureBytes = 1024;  // each feature buffer, terminator included

// Results of this library.
constexpr int kBadEngine = 1;
constexpr int kFileUnreadable = 2;
constexpr int kFileNotWritten = 3;
constexpr int kBadKind = 4;
constexpr int kBadFeature = 5;
constexpr int kBadArgument = 6;

// A print picture is 256 x 288 grey pixels.
constexpr int kPrintWidth = 256;
constexpr int kPrintHeight = 288;

// Counts only captures whose file was written.
struct Engine {
  int captures = 0;
};

// Held through every call: an engine's counters change under it.
std::mutex g_lock;
standin::Registry<Engine, uintptr_t> g_engines(0x100);

Engine* Find(void* handle) { return g_engines.Find(reinterpret_cast<uintptr_t>(handle)); }

// Cuts at either kind of slash, as paths may come in Windows form: "C:\prints\a.bmp" gives
// "a.bmp". A path without a slash is returned whole.
std::string BaseName(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// False means the file could not be opened; an empty file succeeds with empty `bytes`.
bool ReadFile(const std::string& hostPath, std::string* bytes) {
  FILE* f = std::fopen(hostPath.c_str(), "rb");
  if (!f) return false;
  char buf[8192];
  size_t n;
  bytes->clear();
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
  std::fclose(f);
  return true;
}

bool WriteFile(const std::string& hostPath, const std::string& bytes) {
  FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing writes out what is still buffered and can fail on its own, so its result counts too.
  // It stands first so that the file is closed even after a short write.
  return std::fclose(f) == 0 && ok;
}

// Ridges as a print shows them: rings around a core, slightly squeezed.
cv::Mat PrintPicture() {
  cv::Mat print(kPrintHeight, kPrintWidth, CV_8UC1);
  for (int y = 0; y < kPrintHeight; ++y)
    for (int x = 0; x < kPrintWidth; ++x) {
      // The core lies at x 128, y 129.6. Dividing dy by 1.3 makes the rings taller than wide.
      double dx = (x - kPrintWidth / 2) / 1.0, dy = (y - kPrintHeight * 0.45) / 1.3;
      double r = std::sqrt(dx * dx + dy * dy);
      // The sine keeps the shade between 18 and 238, within a byte; a ring repeats about every 20
      // pixels.
      print.at<uchar>(y, x) = static_cast<uchar>(128 + 110 * std::sin(r / 3.2));
    }
  return print;
}

// Kind 0 gives a bitmap file, 1 the bare pixels, and 2 the short form at the end. The picture has
// no random part, so repeated captures of one kind give equal bytes and, later, equal features.
std::string CaptureBytes(int kind) {
  cv::Mat print = PrintPicture();
  if (kind == 0) {
    std::vector<uchar> bmp;
    cv::imencode(".bmp", print, bmp);
    return std::string(bmp.begin(), bmp.end());
  }
  // A newly created matrix has no gaps between rows, so one copy takes all 256 x 288 = 73728
  // bytes.
  std::string raw(reinterpret_cast<const char*>(print.data), print.total());
  if (kind == 1) return raw;
  // "bin": the template form, a header and a digest of the picture.
  char header[64];
  std::snprintf(header, sizeof header, "FPT1 %d %d\n", kPrintWidth, kPrintHeight);
  // 13 header characters and the first 512 pixels, which are the two top rows, make 525 bytes.
  return header + raw.substr(0, 512);
}

// Mixes in each byte by XOR and then multiplies, so the order of bytes matters; overflow wraps, as
// it is defined to for unsigned numbers. The text is 'F' and 16 hex digits, 17 characters, well
// within a feature buffer.
std::string Digest(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  char text[32];
  std::snprintf(text, sizeof text, "F%016" PRIx64, h);
  return text;
}

// `out` must have room for kFeatureBytes. Longer text is cut to 1023 characters, and the
// terminator is always written.
void PutFeature(const std::string& text, char* out) {
  size_t n = std::min(text.size(), kFeatureBytes - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

void* Init() {
  std::lock_guard<std::mutex> lock(g_lock);
  void* handle = nullptr;
  if (standin::Script::Load(kScript).Int("init", 1) != 0) {
    handle = reinterpret_cast<void*>(g_engines.Add(std::make_unique<Engine>()));
  }
  standin::Journal(kScript, "FR_Init -> %s", handle ? "engine" : "0");
  return handle;
}

int Release(void* engine) {
  std::lock_guard<std::mutex> lock(g_lock);
  bool known = g_engines.Take(reinterpret_cast<uintptr_t>(engine)) != nullptr;
  standin::Journal(kScript, "FR_Release%s", known ? "" : " (unknown engine)");
  return known ? 0 : kBadEngine;
}

// Checks go from engine to path to kind, and only then is the scripted result asked for. A bad
// argument is therefore reported whatever the script says, and no file is touched.
int CaptureFinger(void* handle, const char* path, int kind) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto script = standin::Script::Load(kScript);
  int result = 0;
  Engine* engine = Find(handle);
  if (!engine) {
    result = kBadEngine;
  } else if (!path) {
    result = kBadArgument;
  } else if (kind < 0 || kind > 2) {
    result = kBadKind;
  } else if ((result = static_cast<int>(script.Int("capture", 0))) == 0) {
    std::string bytes;
    // Without a source the built-in print is written in the form of `kind`. With one, the bytes of
    // that file are passed on unchanged and `kind` no longer matters.
    std::string source = script.Text("capture_source");
    if (source.empty()) {
      bytes = CaptureBytes(kind);
    } else if (!ReadFile(w32::ToHostPath(source), &bytes)) {
      result = kFileUnreadable;
    }
    // A source that could not be read must not leave an empty file at `path`.
    if (result == 0 && !WriteFile(w32::ToHostPath(std::string_view(path)), bytes)) result = kFileNotWritten;
    if (result == 0) ++engine->captures;
  }
  standin::Journal(kScript, "FR_CaptureFinger %s %d -> %d", path ? path : "(null)", kind, result);
  return result;
}

int ExtractFeatureFromFile(void* handle, const char* path, int kind, char* first, char* second) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto script = standin::Script::Load(kScript);
  if (!Find(handle)) return kBadEngine;
  if (!path || !first || !second) return kBadArgument;
  // Emptied before anything can fail from here on, so the caller and the journal line below find
  // terminated strings even on an error.
  first[0] = second[0] = '\0';
  int result = static_cast<int>(script.Int("extract", 0));
  std::string name = BaseName(path);
  if (result == 0) {
    // The script is keyed by file name without folders, such as "feature.a.bmp". With a scripted
    // feature the file is not opened and need not exist.
    std::string scripted = script.Text("feature." + name);
    if (!scripted.empty()) {
      auto parts = standin::SplitList(scripted);
      PutFeature(parts.size() > 0 ? parts[0] : "", first);
      // A list with one part leaves the second feature empty.
      PutFeature(parts.size() > 1 ? parts[1] : "", second);
    } else {
      std::string bytes;
      if (ReadFile(w32::ToHostPath(std::string_view(path)), &bytes)) {
        PutFeature(Digest(bytes), first);
        // Marks that there is no second feature; MatchFinger refuses this text with kBadFeature.
        PutFeature("NULL", second);
      } else {
        result = kFileUnreadable;
      }
    }
  }
  standin::Journal(kScript, "FR_ExtractFeatureFromFile %s %d -> %d [%s|%s]", name.c_str(), kind, result, first,
                   second);
  return result;
}

// Expects one byte per pixel in packed rows. The digest covers the pixels alone, so an image and a
// file of the same bare bytes get the same feature.
int ExtractFeature(void* handle, const unsigned char* image, int width, int height, char* first, char* second) {
  std::lock_guard<std::mutex> lock(g_lock);
  if (!Find(handle)) return kBadEngine;
  if (!image || width <= 0 || height <= 0 || !first || !second) return kBadArgument;
  // Widening before the multiplication keeps a large width x height from overflowing int.
  PutFeature(Digest(std::string(reinterpret_cast<const char*>(image), static_cast<size_t>(width) * height)), first);
  PutFeature("NULL", second);
  return 0;
}

// Scripted pairs first (either order); otherwise equal features score 100
// and others by the share of equal characters in equal places.
float DefaultScore(const std::string& a, const std::string& b) {
  // Also takes care of two empty texts, so `longest` is above 0 in the division below.
  if (a == b) return 100.0f;
  size_t longest = std::max(a.size(), b.size()), same = 0;
  // Places beyond the shorter text count as different: "ABCD" against "ABXDE" has 3 equal places
  // of 5 and scores 60.
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) same += a[i] == b[i];
  return static_cast<float>(100.0 * same / longest);
}

// Engine, arguments and features are checked before the scripted result counts. *score is written
// only when the result is 0.
int MatchFinger(void* handle, const char* a, const char* b, float* score) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto script = standin::Script::Load(kScript);
  int result = static_cast<int>(script.Int("match_result", 0));
  if (!Find(handle)) {
    result = kBadEngine;
  } else if (!a || !b || !score) {
    result = kBadArgument;
  } else if (!*a || !*b || std::strcmp(a, "NULL") == 0 || std::strcmp(b, "NULL") == 0) {
    result = kBadFeature;
  } else if (result == 0) {
    *score = DefaultScore(a, b);
    // Scripted pairs replace the default score. The loop does not stop at a hit, so the last
    // fitting line wins; lines without exactly three parts are passed over.
    for (auto& line : script.All("match")) {
      auto parts = standin::SplitList(line);
      if (parts.size() == 3 && ((parts[0] == a && parts[1] == b) || (parts[0] == b && parts[1] == a)))
        *score = static_cast<float>(std::atof(parts[2].c_str()));
    }
  }
  standin::Journal(kScript, "FR_MatchFinger %s %s -> %d %.2f", a ? a : "(null)", b ? b : "(null)", result,
                   result == 0 && score ? *score : 0.0f);
  return result;
}

__attribute__((constructor)) void OnLoad() { standin::Journal(kScript, "load"); }
__attribute__((destructor)) void OnUnload() { standin::Journal(kScript, "unload"); }

}  // namespace

STANDIN_ENTRY(kScript, FR_Init, Init);
STANDIN_ENTRY(kScript, FR_CaptureFinger, CaptureFinger);
STANDIN_ENTRY(kScript, FR_MatchFinger, MatchFinger);
STANDIN_ENTRY(kScript, FR_ExtractFeature, ExtractFeature);
STANDIN_ENTRY(kScript, FR_ExtractFeatureFromFile, ExtractFeatureFromFile);
STANDIN_ENTRY(kScript, FR_Release, Release);

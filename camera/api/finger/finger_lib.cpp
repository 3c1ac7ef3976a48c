/*
 * Captures a fingerprint into a file and scores two fingerprint files through a library that is
 * loaded on first use. FingerCapture and FingerMatch check their pointers, bind through BindOnce,
 * turn the paths into 8-bit text and then call the bound FingerLib. Its negative codes and the
 * library's own results stop there: callers see only the err codes. The engine and the entry
 * points belong to the loaded module, so they are dropped together with it.
 */
#include "api/finger/finger_lib.h"

#include "StringAndFilePro.h"
#include "api/frame/error_codes.h"
#include "api/outside/bind_once.h"

#include <w32/unicode.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace mvcam {
namespace {

// Codes of the library binding and calls.
constexpr int kNotLoadable = -100;
constexpr int kEntryPointMissing = -99;
constexpr int kNoEngine = -98;
constexpr int kEngineNotCreated = -97;

// The 8-bit form of a path goes through a buffer of this size.
constexpr size_t kAnsiPathBytes = 260;

// The limit counts UTF-8 bytes and leaves one for the terminator: 259 bytes pass, 260 do not. A
// character that takes three bytes uses the room up faster, so 86 of them fit (258) and 87 do not
// (261). The path must not be null.
bool AnsiPath(const wchar_t* path, std::string* out) {
  *out = w32::WideToUtf8(path);
  return out->size() < kAnsiPathBytes;
}

// An empty text and the exact word "NULL" both mean that there is no second feature; the
// comparison is case-sensitive.
bool HasSecondFeature(const char* feature) { return feature[0] != '\0' && std::strcmp(feature, "NULL") != 0; }

// Zeroed, so a buffer that the extraction leaves alone reads as an empty text.
struct Features {
  char first[kFingerFeatureBytes] = {};
  char second[kFingerFeatureBytes] = {};
};

}  // namespace

// Pointers into an unloaded library must not survive it; once null, they make Capture and Match
// answer -99 instead of calling into freed code.
void FingerLib::ClearEntryPoints() {
  init_ = nullptr;
  captureFinger_ = nullptr;
  matchFinger_ = nullptr;
  extractFeature_ = nullptr;
  extractFeatureFromFile_ = nullptr;
  release_ = nullptr;
}

// Binding again first gives up the engine and module held so far. One absent entry point out of
// the six undoes the whole binding.
int FingerLib::Bind(const std::wstring& folder) {
  Release();
  if (!module_.Load(folder, L"FingerRecognizer.dll")) return kNotLoadable;
  init_ = module_.Find<void* (*)()>("FR_Init");
  captureFinger_ = module_.Find<int (*)(void*, const char*, int)>("FR_CaptureFinger");
  matchFinger_ = module_.Find<int (*)(void*, const char*, const char*, float*)>("FR_MatchFinger");
  extractFeature_ = module_.Find<int (*)(void*, const unsigned char*, int, int, char*, char*)>("FR_ExtractFeature");
  extractFeatureFromFile_ = module_.Find<int (*)(void*, const char*, int, char*, char*)>("FR_ExtractFeatureFromFile");
  release_ = module_.Find<int (*)(void*)>("FR_Release");
  if (!init_ || !captureFinger_ || !matchFinger_ || !extractFeature_ || !extractFeatureFromFile_ || !release_) {
    module_.Unload();
    ClearEntryPoints();
    return kEntryPointMissing;
  }
  // Without an engine the module stays loaded and the pointers stay set, so Capture and Match
  // answer -98 until Release or the destructor unloads it.
  engine_ = init_();
  return engine_ ? err::kOk : kEngineNotCreated;
}

void FingerLib::Release() {
  // This comes before the unload because release_ points into the module. A repeated call finds
  // engine_ null and skips it.
  if (engine_ && release_) release_(engine_);
  engine_ = nullptr;
  module_.Unload();
  ClearEntryPoints();
}

int FingerLib::Capture(const char* path, int kind) {
  if (!captureFinger_) return kEntryPointMissing;
  if (!engine_) return kNoEngine;
  return captureFinger_(engine_, path, kind);
}

int FingerLib::Match(const char* path1, int kind1, const char* path2, int kind2, float* score) {
  if (!matchFinger_ || !extractFeatureFromFile_) return kEntryPointMissing;
  if (!engine_) return kNoEngine;
  // The extraction's result is not examined: a file without features
  // fails at the match.
  Features f1, f2;
  extractFeatureFromFile_(engine_, path1, kind1, f1.first, f1.second);
  extractFeatureFromFile_(engine_, path2, kind2, f2.first, f2.second);
  // Guarantees a terminator inside each buffer before the texts are read as strings.
  f1.first[kFingerFeatureBytes - 1] = f1.second[kFingerFeatureBytes - 1] = '\0';
  f2.first[kFingerFeatureBytes - 1] = f2.second[kFingerFeatureBytes - 1] = '\0';

  // A pair that is not compared keeps 0, so the result is never below 0: scores of 35.5 and 80
  // without a third pair give 80, and a lone -4 gives 0. The caller's score is written only after
  // every match made has succeeded.
  float a = 0, b = 0, c = 0;
  int code = matchFinger_(engine_, f1.first, f2.first, &a);
  if (code != 0) return code;
  if (HasSecondFeature(f1.second)) {
    code = matchFinger_(engine_, f1.second, f2.first, &b);
    if (code != 0) return code;
  }
  if (HasSecondFeature(f2.second)) {
    code = matchFinger_(engine_, f1.first, f2.second, &c);
    if (code != 0) return code;
  }
  *score = std::max({a, b, c});
  return err::kOk;
}

int FingerFileKind(const wchar_t* path) {
  // The comparisons below know lower case only, so an extension such as "RAW" has to come back
  // lowered from GetFileExtensionName.
  wchar_t extension[16] = {};
  if (!path || CStringAndFilePro::GetFileExtensionName(path, extension) != 0) return -1;
  if (std::wcscmp(extension, L"bmp") == 0) return 0;
  if (std::wcscmp(extension, L"raw") == 0) return 1;
  if (std::wcscmp(extension, L"bin") == 0) return 2;
  return -1;
}

int FingerCapture(std::unique_ptr<FingerLib>& lib, const std::wstring& folder, const wchar_t* path) {
  if (!path) return err::kBadArgument;
  if (BindOnce(lib, folder) != err::kOk) return err::kFingerNotReady;
  // Looked at after the binding, so an unsupported extension is reported as 3001 while the library
  // cannot be bound, and as 3002 once it can.
  int kind = FingerFileKind(path);
  if (kind < 0) return err::kFingerBadFileKind;
  std::string path8;
  if (!AnsiPath(path, &path8)) return err::kFingerCaptureFailed;
  return lib->Capture(path8.c_str(), kind) == 0 ? err::kOk : err::kFingerCaptureFailed;
}

int FingerMatch(std::unique_ptr<FingerLib>& lib, const std::wstring& folder, const wchar_t* path1,
                const wchar_t* path2, float* score) {
  if (!path1 || !path2 || !score) return err::kBadArgument;
  if (BindOnce(lib, folder) != err::kOk) return err::kFingerNotReady;
  std::string a, b;
  if (!AnsiPath(path1, &a) || !AnsiPath(path2, &b)) return err::kFingerCompareFailed;
  // An unknown kind, -1, is raised to 0, so a .jpg goes to the library as a picture; capturing
  // refuses the same file.
  int kind1 = std::max(FingerFileKind(path1), 0);
  int kind2 = std::max(FingerFileKind(path2), 0);
  return lib->Match(a.c_str(), kind1, b.c_str(), kind2, score) == 0 ? err::kOk : err::kFingerCompareFailed;
}

}  // namespace mvcam

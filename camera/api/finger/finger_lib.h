// The fingerprint library ("FingerRecognizer.dll"): capture into a file and
// the comparison of two fingerprint files, bound on first use.
#pragma once

#include "api/outside/outside_module.h"

#include <memory>
#include <string>

namespace mvcam {

// Room in each feature buffer, terminator included.
constexpr size_t kFingerFeatureBytes = 1024;

class FingerLib {
 public:
  FingerLib() = default;
  ~FingerLib() { Release(); }
  FingerLib(const FingerLib&) = delete;
  FingerLib& operator=(const FingerLib&) = delete;

  // 0; -100 not loadable; -99 an entry point missing (unloaded again);
  // -97 no engine.
  int Bind(const std::wstring& folder);
  void Release();

  // -99 without the entry point, -98 without an engine, else the library's
  // result.
  int Capture(const char* path, int kind);
  // The largest of the scores of the first features and, where a file has
  // a second feature that is neither empty nor "NULL", of that one against
  // the other file's first: -99, -98, or the first failing match's result.
  int Match(const char* path1, int kind1, const char* path2, int kind2, float* score);

 private:
  void ClearEntryPoints();

  OutsideModule module_;
  void* engine_ = nullptr;
  void* (*init_)() = nullptr;
  int (*captureFinger_)(void*, const char*, int) = nullptr;
  int (*matchFinger_)(void*, const char*, const char*, float*) = nullptr;
  int (*extractFeature_)(void*, const unsigned char*, int, int, char*, char*) = nullptr;
  int (*extractFeatureFromFile_)(void*, const char*, int, char*, char*) = nullptr;
  int (*release_)(void*) = nullptr;
};

// The kind of a fingerprint file by its extension: "bmp" 0, "raw" 1,
// "bin" 2; -1 for anything else.
int FingerFileKind(const wchar_t* path);

// The session's steps (binding when the session holds no record; a failed
// binding leaves none): 0, 3001 library not ready, 3002 unsupported kind,
// 3003 capture failed.
int FingerCapture(std::unique_ptr<FingerLib>& lib, const std::wstring& folder, const wchar_t* path);
// 0 with the score, 3001, 3004 comparison failed. Files of another kind
// than raw or bin are matched as pictures.
int FingerMatch(std::unique_ptr<FingerLib>& lib, const std::wstring& folder, const wchar_t* path1,
                const wchar_t* path2, float* score);

}  // namespace mvcam

#include "capture/trace/trace_log.h"

#include <w32/env.h>
#include <w32/path.h>
#include <w32/unicode.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>

namespace mvcam {
namespace {

struct TraceFile {
  std::mutex lock;
  std::wstring path;
  bool on = false;
  char message[3000];
};

TraceFile& Trace() {
  static TraceFile* trace = new TraceFile();  // lives to process exit
  return *trace;
}

}  // namespace

void OpenTraceLog(const wchar_t* path) {
  TraceFile& t = Trace();
  std::lock_guard<std::mutex> guard(t.lock);
  t.path = path ? path : L"";
  t.on = true;
  if (!t.path.empty()) unlink(w32::ToHostPath(t.path).c_str());
}

int WriteTraceLog(const char* format, ...) {
  TraceFile& t = Trace();
  std::lock_guard<std::mutex> guard(t.lock);
  if (t.path.empty()) return 0;
  if (!t.on) return 1;
  if (!format) return 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(t.message, sizeof t.message, format, args);
  va_end(args);
  FILE* file = std::fopen(w32::ToHostPath(t.path).c_str(), "ab");
  if (!file) return 0;
  std::fprintf(file, "%s\n", t.message);
  std::fclose(file);
  return 1;
}

void OpenCaptureTraceOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::optional<std::wstring> tmp = w32::GetEnvironmentValue(L"TMP");
    if (!tmp) return;
    std::wstring path = *tmp + L"\\MVCam.log";
    if (w32::WideToUtf8(path).size() >= 1024) return;
    OpenTraceLog(path.c_str());
  });
}

}  // namespace mvcam

#include "capture/trace/trace_log.h"

#include <w32/env.h>
#include <w32/path.h>
#include <w32/unicode.h>

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <mutex>
#include <string>
#include <type_traits>
#include <unistd.h>

namespace mvcam {
namespace {

// Room for the trace file's path, terminator included.
constexpr size_t kTracePathCapacity = 1024;

// Nothing in it needs destroying, so it stays usable by threads that still
// write while the process exits, and unloading the library leaves nothing
// behind on the heap.
struct TraceFile {
  std::mutex lock;
  wchar_t path[kTracePathCapacity];
  bool on;
  char message[3000];
};
static_assert(std::is_trivially_destructible<TraceFile>::value, "outlives every writer without a destructor");

TraceFile& Trace() {
  static TraceFile trace{};
  return trace;
}

}  // namespace

void OpenTraceLog(const wchar_t* path) {
  TraceFile& t = Trace();
  std::lock_guard<std::mutex> guard(t.lock);
  const size_t length = path ? std::wcslen(path) : 0;
  // A path that does not fit is no trace file.
  const size_t kept = length < kTracePathCapacity ? length : 0;
  if (kept) std::wmemcpy(t.path, path, kept);
  t.path[kept] = L'\0';
  t.on = true;
  if (kept) unlink(w32::ToHostPath(t.path).c_str());
}

int WriteTraceLog(const char* format, ...) {
  TraceFile& t = Trace();
  std::lock_guard<std::mutex> guard(t.lock);
  if (!t.path[0]) return 0;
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

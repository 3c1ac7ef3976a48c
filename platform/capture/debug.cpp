/*
 * Decides whether a debug line is shown and writes it to standard error. The logging macros ask
 * DebugEnabled first, so arguments of a hidden line are not evaluated.
 */
#include "capture/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace w32 {
namespace capture {
namespace {

bool ChannelListed() {
  // The environment is read once, on first use; later changes to the variable have no effect.
  static const bool listed = [] {
    const char* value = std::getenv("W32_DEBUG");
    if (!value) return false;
    return std::strstr(value, "capture") != nullptr || std::strstr(value, "all") != nullptr;
  }();
  return listed;
}

const char* ClassName(DebugClass cls) {
  switch (cls) {
    case DebugClass::kTrace: return "trace";
    case DebugClass::kWarn: return "warn";
    case DebugClass::kErr: return "err";
    case DebugClass::kFixme: return "fixme";
  }
  return "?";
}

}  // namespace

bool DebugEnabled(DebugClass cls) { return cls == DebugClass::kErr || ChannelListed(); }

void DebugPrint(DebugClass cls, const char* function, const char* format, ...) {
  static std::mutex mutex;
  char text[1024];
  va_list args;
  va_start(args, format);
  // Formatting stays outside the lock, and text beyond 1023 characters is cut off.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::lock_guard<std::mutex> lock(mutex);
  std::fprintf(stderr, "%s:capture:%s %s\n", ClassName(cls), function, text);
}

}  // namespace capture
}  // namespace w32

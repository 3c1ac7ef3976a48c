// The capture layer's debug channel. W32_DEBUG lists channels to show on
// standard error ("capture", "+capture", or "all"); ERR lines are always
// shown. FIXME lines appear once per site.
#pragma once

#include <atomic>

namespace w32 {
namespace capture {

enum class DebugClass { kTrace, kWarn, kErr, kFixme };

bool DebugEnabled(DebugClass cls);
void DebugPrint(DebugClass cls, const char* function, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace capture
}  // namespace w32

#define CAPTURE_LOG(cls, ...)                                          \
  do {                                                                 \
    if (::w32::capture::DebugEnabled(cls))                             \
      ::w32::capture::DebugPrint(cls, __func__, __VA_ARGS__);          \
  } while (0)
#define TRACE(...) CAPTURE_LOG(::w32::capture::DebugClass::kTrace, __VA_ARGS__)
#define WARN(...) CAPTURE_LOG(::w32::capture::DebugClass::kWarn, __VA_ARGS__)
#define ERR(...) CAPTURE_LOG(::w32::capture::DebugClass::kErr, __VA_ARGS__)
#define FIXME(...)                                                     \
  do {                                                                 \
    static std::atomic<bool> once_{false};                             \
    if (!once_.exchange(true)) CAPTURE_LOG(::w32::capture::DebugClass::kFixme, __VA_ARGS__); \
  } while (0)

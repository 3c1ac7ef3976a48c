// The three exports of the OFD save wrapper. They check the paths only as
// far as callers rely on (present, destination of three characters or
// more) and leave every other judgement to the converter.
#include <w32/types.h>

#include <cstring>

extern "C" bool ImagetoOfd(const char* source, const char* destination, float ratio);

namespace {

constexpr int kWritten = 0;
constexpr int kConversionFailed = -202;
constexpr int kBadArguments = -207;

int Save(const char* source, const char* destination, float ratio) {
  if (source == nullptr || destination == nullptr || std::strlen(destination) < 3) return kBadArguments;
  return ImagetoOfd(source, destination, ratio) ? kWritten : kConversionFailed;
}

}  // namespace

extern "C" {

W32_EXPORT int __cdecl Init() { return 0; }

W32_EXPORT int __cdecl SaveFile(const char* source, const char* destination) {
  return Save(source, destination, 100.0f);
}

W32_EXPORT int __cdecl SaveFileEx(const char* source, const char* destination, float ratio) {
  return Save(source, destination, ratio);
}

}  // extern "C"

// A standard camera interface whose devices, frame size and answers a test
// sets, and which writes every call (but the per-frame ones) to a journal.
// Built twice: whole, and without SaveToPDF (SCRIPTED_VISTREL_LACKS_PDF).
#include <vistrel.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Script {
  std::vector<std::string> names;
  unsigned openable = ~0u;  // bit i: OpenCamera(i) answers 1
  int width = 640, height = 480;
  int saveResult = 1;
  int current = -1;  // the open device
  std::string journal;
};

std::vector<std::string> Split(const std::string& all, char at) {
  std::vector<std::string> parts;
  if (all.empty()) return parts;
  for (size_t from = 0;;) {
    size_t end = all.find(at, from);
    parts.push_back(all.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) return parts;
    from = end + 1;
  }
}

// SCRIPTED_VISTREL="names|openable|width|height|save" scripts a library
// that a test cannot reach before its first call (it is loaded afresh).
Script FromEnvironment() {
  Script s;
  const char* text = std::getenv("SCRIPTED_VISTREL");
  if (!text) return s;
  std::vector<std::string> f = Split(text, '|');
  if (f.size() > 0) s.names = Split(f[0], ';');
  if (f.size() > 1) s.openable = static_cast<unsigned>(std::stoul(f[1]));
  if (f.size() > 2) s.width = std::stoi(f[2]);
  if (f.size() > 3) s.height = std::stoi(f[3]);
  if (f.size() > 4) s.saveResult = std::stoi(f[4]);
  return s;
}

Script& S() {
  static Script s = FromEnvironment();
  return s;
}

void Note(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Note(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  S().journal += line;
  S().journal += '\n';
}

}  // namespace

extern "C" {

// Devices named by `names` split at ';' ("" for none); `openable` a bit per
// device; the frame's size; what SaveImage answers. Empties the journal.
W32_EXPORT void ScriptVistrel(const char* names, unsigned openable, int width, int height,
                              int saveResult) {
  Script fresh;
  fresh.names = Split(names ? names : "", ';');
  fresh.openable = openable;
  fresh.width = width;
  fresh.height = height;
  fresh.saveResult = saveResult;
  S() = fresh;
}

W32_EXPORT const char* VistrelJournal() { return S().journal.c_str(); }

W32_EXPORT int WINAPI ListDevices() { return static_cast<int>(S().names.size()); }

W32_EXPORT const char* WINAPI GetDeviceName(int index) {
  if (index < 0 || index >= static_cast<int>(S().names.size())) return "?";
  return S().names[static_cast<size_t>(index)].c_str();
}

W32_EXPORT int WINAPI GetSupportedFormats(int, FormatInfo*) { return 0; }

W32_EXPORT int WINAPI OpenCamera(int index, const FormatInfo* format) {
  bool ok = index >= 0 && index < 32 && (S().openable >> index & 1u) &&
            index < static_cast<int>(S().names.size());
  Note("OpenCamera %d %s %dx%d -> %d", index, format ? format->name : "null",
       format ? format->width : 0, format ? format->height : 0, ok ? 1 : 0);
  if (ok) S().current = index;
  return ok ? 1 : 0;
}

W32_EXPORT int WINAPI CloseCamera() {
  Note("CloseCamera");
  S().current = -1;
  return 1;
}

W32_EXPORT int WINAPI GetWidth() { return S().current < 0 ? 0 : S().width; }
W32_EXPORT int WINAPI GetHeight() { return S().current < 0 ? 0 : S().height; }
W32_EXPORT int WINAPI GetSize() { return GetWidth() * GetHeight() * 3; }

// A frame whose top half is red and bottom half blue (rows bottom-up).
W32_EXPORT int WINAPI GetPreviewImage(unsigned char* buffer, int) {
  if (S().current < 0 || !buffer) return 0;
  const int w = S().width, h = S().height;
  for (int row = 0; row < h; ++row) {
    bool top = row >= h / 2;
    for (int x = 0; x < w; ++x) {
      unsigned char* p = buffer + (static_cast<size_t>(row) * w + x) * 3;
      p[0] = top ? 0 : 255;
      p[1] = 0;
      p[2] = top ? 255 : 0;
    }
  }
  return 1;
}

W32_EXPORT int WINAPI SetColorMode(int mode) {
  Note("SetColorMode %d", mode);
  return 1;
}
W32_EXPORT int WINAPI SetRotate(int degrees) {
  Note("SetRotate %d", degrees);
  return 1;
}
W32_EXPORT int WINAPI SetPicDeskew(int on) {
  Note("SetPicDeskew %d", on);
  return 1;
}
W32_EXPORT int WINAPI SetManualCropRect(int x, int y, int width, int height) {
  Note("SetManualCropRect %d %d %d %d", x, y, width, height);
  return 1;
}
W32_EXPORT int WINAPI SaveImage(const char* path) {
  Note("SaveImage %s -> %d", path ? path : "null", S().saveResult);
  return S().saveResult;
}

#ifndef SCRIPTED_VISTREL_LACKS_PDF
W32_EXPORT int WINAPI SaveToPDF(const char*, int, const char (*)[VISTREL_PATH_SLOT]) { return 0; }
#endif

}  // extern "C"

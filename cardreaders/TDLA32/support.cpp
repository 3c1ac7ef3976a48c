/*
 * Appends time-stamped log lines, reads files whole and turns bytes or files into Base64. Each
 * function opens its own file through Open and lets the File wrapper close it on every return
 * path, so no file stays open between calls.
 */
#include "support.h"

#include <w32/path.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace tdla32 {

namespace {

struct FileCloser {
  // unique_ptr skips its deleter for null, so a failed fopen never reaches fclose.
  void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File Open(const std::string& path, const char* mode) {
  return File(fopen(w32::ToHostPath(path).c_str(), mode));
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool WriteDebugLog(const char* text, const char* path) {
  File f = Open(path, "a");
  if (!f) return false;
  char stamp[32];
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S-->", &local);
  char line[3100];
  // Text beyond 3099 characters is cut, and null logs an empty line.
  snprintf(line, sizeof(line), "%s", text ? text : "");
  fprintf(f.get(), "%s%s\n", stamp, line);
  return true;
}

long FileSize(const std::string& path) {
  File f = Open(path, "rb");
  if (!f) return -1;
  fseek(f.get(), 0, SEEK_END);
  return ftell(f.get());
}

long ReadWholeFile(const std::string& path, char* buffer, size_t capacity) {
  File f = Open(path, "rb");
  if (!f) return -1;
  fseek(f.get(), 0, SEEK_END);
  long size = ftell(f.get());
  fseek(f.get(), 0, SEEK_SET);
  // The extra byte is for the terminator: a 10-byte file needs a capacity of 11.
  if (size < 0 || static_cast<size_t>(size) + 1 > capacity) return -1;
  if (fread(buffer, 1, static_cast<size_t>(size), f.get()) != static_cast<size_t>(size)) return -1;
  buffer[size] = 0;
  return size;
}

int Base64Encode(const unsigned char* bytes, int count, char* out) {
  if (count <= 0) return -1;
  int o = 0;
  for (int i = 0; i < count; i += 3) {
    // Three bytes form 24 bits, read as four 6-bit indexes. The single byte 0x41 gives 0x410000,
    // indexes 16 and 16, hence "QQ==".
    unsigned v = bytes[i] << 16;
    if (i + 1 < count) v |= bytes[i + 1] << 8;
    if (i + 2 < count) v |= bytes[i + 2];
    out[o++] = kAlphabet[(v >> 18) & 63];
    out[o++] = kAlphabet[(v >> 12) & 63];
    out[o++] = i + 1 < count ? kAlphabet[(v >> 6) & 63] : '=';
    out[o++] = i + 2 < count ? kAlphabet[v & 63] : '=';
  }
  out[o] = 0;
  return o;
}

int Base64EncodeFile(const std::string& source, const std::string& target) {
  long size = FileSize(source);
  if (size < 0) return -1;
  std::vector<char> bytes(static_cast<size_t>(size) + 1);
  if (ReadWholeFile(source, bytes.data(), bytes.size()) < 0) return -1;
  // Opened only after the source is read, so an unreadable source leaves the target untouched.
  File out = Open(target, "wb");
  if (!out) return -1;
  // An empty source leaves an empty target; Base64Encode would return -1 for it.
  if (size == 0) return 1;
  std::vector<char> text(static_cast<size_t>(size) / 3 * 4 + 8);
  int n = Base64Encode(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(size), text.data());
  fwrite(text.data(), 1, static_cast<size_t>(n), out.get());
  return 1;
}

}  // namespace tdla32

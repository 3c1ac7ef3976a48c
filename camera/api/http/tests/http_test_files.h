// Files for upload tests, written under the test's W32_ROOT.
#pragma once

#include <w32/path.h>
#include <w32/unicode.h>

#include <ck_test/test_env.h>

#include <fstream>
#include <string>

namespace http_test {

// Writes `bytes` to the Windows path `path` (C:\... lives under W32_ROOT).
inline void WriteFile(const std::wstring& path, const std::string& bytes) {
  const std::string host = w32::ToHostPath(std::wstring_view(path));
  std::string dir = host.substr(0, host.rfind('/'));
  std::string mk = "mkdir -p '" + dir + "'";
  if (std::system(mk.c_str()) != 0) return;
  std::ofstream(host, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::wstring& path) {
  std::ifstream in(w32::ToHostPath(std::wstring_view(path)), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace http_test

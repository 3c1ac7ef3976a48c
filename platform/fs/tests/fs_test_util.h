// A fresh folder on drive C: for each test, in both path widths.
#pragma once

#include <w32/fs.h>
#include <w32/unicode.h>

#include <gtest/gtest.h>

#include <string>

namespace fs_test {

constexpr DWORD kJunk = 0xdeadbeef;

// The folder is named after the running suite and test, for example C:\Path_Name, so tests do not
// share one and two calls in a test give the same path. It must run inside a test, since
// current_test_info() is null elsewhere.
inline std::wstring FreshFolder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::wstring dir = L"C:\\" + w32::Utf8ToWide(std::string(info->test_suite_name()) + "_" + info->name());
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

// The length comes from text.size(), so zero bytes, as in UTF-16 files, are written too. A failed
// ASSERT leaves this helper but not the test that called it.
inline void WriteText(const std::wstring& path, const std::string& text) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  CloseHandle(h);
}

// Returns at most the first 4096 bytes.
inline std::string ReadText(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out(4096, '\0');
  DWORD read = 0;
  ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &read, nullptr);
  CloseHandle(h);
  out.resize(read);
  return out;
}

}  // namespace fs_test

// Helpers shared by the service manager's tests.
#pragma once

#include <w32/path.h>
#include <w32/svc.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace svc_test {

// Service names of their own per test, so tests may run side by side.
inline std::wstring UniqueName(const char* tag) {
  static int n = 0;
  return L"ck_" + std::wstring(tag, tag + strlen(tag)) + L"_" + std::to_wstring(getpid()) + L"_" +
         std::to_wstring(++n);
}

struct Handle {
  SC_HANDLE h;
  explicit Handle(SC_HANDLE v) : h(v) {}
  ~Handle() {
    if (h) CloseServiceHandle(h);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

inline SC_HANDLE Create(SC_HANDLE scm, const std::wstring& name, const std::wstring& cmd) {
  return CreateServiceW(scm, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS,
                        SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
                        SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, cmd.c_str(), nullptr, nullptr,
                        nullptr, nullptr, nullptr);
}

inline DWORD State(SC_HANDLE svc) {
  SERVICE_STATUS st{};
  EXPECT_TRUE(QueryServiceStatus(svc, &st));
  return st.dwCurrentState;
}

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The record folder of a service (its name in lower case).
inline std::filesystem::path RecordOf(const std::wstring& name) {
  std::string key;
  for (wchar_t c : name) key.push_back(static_cast<char>(std::tolower(static_cast<int>(c))));
  return std::filesystem::path(w32::W32Root()) / "services" / key;
}

}  // namespace svc_test

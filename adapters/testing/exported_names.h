// The names a built library exports (its defined dynamic symbols, as
// `nm -D` lists them), sorted, one a line.
#pragma once

#include <ck_test/test_env.h>

#include <cstdio>
#include <string>

namespace adapter_test {

inline std::string ExportedNames(const std::string& library) {
  const std::string command = "nm -D --defined-only '" + ck_test::BinDir() + "/" + library +
                              "' | awk '$2 ~ /[TDBRVWi]/ {print $3}' | sort";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[256];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace adapter_test

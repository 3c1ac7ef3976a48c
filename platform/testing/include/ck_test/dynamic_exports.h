// The names a shared library exports, as `nm -D --defined-only` lists
// them, for the tests that check a deliverable exports exactly its entry
// points.
#pragma once

#include <cstdio>
#include <set>
#include <string>

namespace ck_test {

inline std::set<std::string> DynamicExports(const std::string& library) {
  std::set<std::string> names;
  std::string cmd = "nm -D --defined-only " + library;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char line[512];
  while (fgets(line, sizeof(line), p)) {
    char addr[64], type[8], name[400];
    if (sscanf(line, "%63s %7s %399s", addr, type, name) == 3 && std::string(type) != "A") names.insert(name);
  }
  pclose(p);
  return names;
}

}  // namespace ck_test

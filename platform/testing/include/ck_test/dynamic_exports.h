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
    // Absolute symbols and local ones (lower-case b d g r s t: the linker
    // may keep a local copy of a symbol a linked library defines) bind nothing.
    if (sscanf(line, "%63s %7s %399s", addr, type, name) == 3 && std::string(type) != "A" &&
        std::string("bdgrst").find(type[0]) == std::string::npos)
      names.insert(name);
  }
  pclose(p);
  return names;
}

}  // namespace ck_test

// Fuzz targets that may make folders keep them under a fresh W32_ROOT,
// never in the user's own (C: is made on demand under it).
#pragma once

#include <cstdio>
#include <cstdlib>

inline int UseFreshW32Root(const char* name) {
  char folder[256];
  std::snprintf(folder, sizeof folder, "/tmp/%s.XXXXXX", name);
  if (!mkdtemp(folder)) std::abort();
  setenv("W32_ROOT", folder, 1);
  return 0;
}

// What a piece of code writes to the process's standard error (fd 2),
// for tests of libraries that must say nothing there.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace ck_test {

// Runs `run` with fd 2 sent to `file`, then restores it; the text written.
template <class Run>
std::string StandardErrorOf(const std::string& file, Run run) {
  std::fflush(stderr);
  const int saved = dup(2);
  const int out = open(file.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  dup2(out, 2);
  close(out);
  run();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace ck_test

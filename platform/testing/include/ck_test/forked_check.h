// Runs a check in a forked copy of the test process, for what another
// process must see (files, the registry).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace ck_test {

// Whether `check` held in the other process.
inline bool InForkedProcess(const std::function<bool()>& check) {
  pid_t pid = fork();
  if (pid == 0) _exit(check() ? 0 : 1);
  if (pid < 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace ck_test

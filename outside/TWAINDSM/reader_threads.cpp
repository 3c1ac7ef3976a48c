#include "reader_threads.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace twaindsm {
namespace {

std::vector<pid_t> TasksOfThisProcess() {
  std::vector<pid_t> tasks;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/proc/self/task"), closedir);
  if (!dir) return tasks;
  while (dirent* entry = readdir(dir.get())) {
    char* end = nullptr;
    long id = std::strtol(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0') tasks.push_back(static_cast<pid_t>(id));
  }
  std::sort(tasks.begin(), tasks.end());
  return tasks;
}

// True while the thread is on a processor or waiting for one; a thread that
// has left (no entry), sleeps or is a zombie is settled.
bool Running(pid_t task) {
  std::string path = "/proc/self/task/" + std::to_string(task) + "/stat";
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "re"), std::fclose);
  if (!file) return false;
  char line[512];
  size_t n = std::fread(line, 1, sizeof line - 1, file.get());
  line[n] = '\0';
  // "tid (name) S ...": the name may hold spaces and parentheses.
  const char* close = std::strrchr(line, ')');
  return close && close[1] == ' ' && close[2] == 'R';
}

}  // namespace

void ReaderThreads::BeforeStart() {
  before_ = TasksOfThisProcess();
  started_.clear();
}

void ReaderThreads::AfterStart() {
  std::vector<pid_t> now = TasksOfThisProcess();
  started_.clear();
  std::set_difference(now.begin(), now.end(), before_.begin(), before_.end(), std::back_inserter(started_));
}

void ReaderThreads::WaitUntilSettled(std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (pid_t task : started_) {
    while (Running(task) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace twaindsm

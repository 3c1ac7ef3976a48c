// A helper program run as a second process, with its stdin held open by
// the test until Finish() or the object's end, so the child can wait for
// the test's word. It may run as another user (RunAs, root only: see
// second_user.h), and its standard error may be kept for the test to read.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ck_test {

// Who the child runs as (switching needs root; the test's own user runs
// it unswitched), and environment entries ("NAME=value") that replace or
// add to the test's own.
struct RunAs {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<std::string> env;
};

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv) { Start(argv, nullptr, false); }
  ChildProcess(const std::vector<std::string>& argv, const RunAs& as, bool keepStderr = false) {
    Start(argv, &as, keepStderr);
  }
  ~ChildProcess() {
    Kill();
    if (stdout_ >= 0) close(stdout_);
    if (stderr_ >= 0) close(stderr_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The next line the child writes (empty at its end).
  std::string ReadLine() {
    std::string line;
    char c;
    while (read(stdout_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Everything the child wrote to its standard error, read to its end
  // (call after Finish); empty unless it was kept.
  std::string ReadStderr() {
    std::string text;
    char buf[512];
    ssize_t n;
    while (stderr_ >= 0 && (n = read(stderr_, buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
    return text;
  }
  // Writes `text` to the child's stdin.
  void Send(const std::string& text) {
    size_t off = 0;
    while (stdin_ >= 0 && off < text.size()) {
      ssize_t n = write(stdin_, text.data() + off, text.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
  }
  // Closes the child's stdin and waits for its exit code.
  int Finish() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    return Reap();
  }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap();
    }
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
  }

 private:
  void Start(const std::vector<std::string>& argv, const RunAs* as, bool keepStderr) {
    int in[2], out[2], err[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    if (keepStderr && pipe2(err, O_CLOEXEC) != 0) return;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (!as) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, in[0], 0);
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      if (err[1] >= 0) posix_spawn_file_actions_adddup2(&actions, err[1], 2);
      if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
      posix_spawn_file_actions_destroy(&actions);
    } else {
      // Everything the child needs is made before the fork: after it only
      // plain system calls run.
      std::vector<std::string> env;
      for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& o : as->env) replaced = replaced || o.substr(0, o.find('=')) == name;
        if (!replaced) env.push_back(entry);
      }
      env.insert(env.end(), as->env.begin(), as->env.end());
      std::vector<char*> envp;
      for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      const uid_t uid = as->uid;
      const gid_t gid = as->gid;
      const bool switchUser = uid != geteuid() || gid != getegid();
      pid_ = fork();
      if (pid_ == 0) {
        if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0 || (err[1] >= 0 && dup2(err[1], 2) < 0) ||
            (switchUser && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)))
          _exit(127);
        execve(args[0], args.data(), envp.data());
        _exit(127);
      }
    }
    close(in[0]);
    close(out[1]);
    if (err[1] >= 0) close(err[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    stderr_ = err[0];
  }

  int Reap() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  pid_t pid_ = -1;
  int stdin_ = -1, stdout_ = -1, stderr_ = -1;
};

}  // namespace ck_test

// A second user for tests of rules that must hold between the users of one
// machine (a service and a desktop program on one terminal): a helper
// program runs as "nobody" (65534) through ChildProcess's RunAs. Only root
// may switch users; elsewhere Unavailable() says why, for the test's skip.
#pragma once

#include <ck_test/child_process.h>
#include <ck_test/test_env.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace ck_test {

class SecondUser {
 public:
  static constexpr uid_t kUid = 65534;
  static constexpr gid_t kGid = 65534;

  // Empty when a process can be run as the second user.
  static std::string Unavailable() {
    if (geteuid() != 0) return "switching to a second user needs root (the tests run as uid " +
                               std::to_string(geteuid()) + ")";
    return "";
  }

  // A folder under the test run's root that both users may use (mode
  // 1777, as /dev/shm): for the machine-wide objects, device sockets and
  // flag files of a test. The root is opened for passing through.
  static std::string SharedFolder(const std::string& tag) {
    chmod(RootDir().c_str(), 0711);
    std::string dir = MakeTempDir(tag);
    chmod(dir.c_str(), 01777);
    return dir;
  }

  // How to run a helper as the second user: its own W32_ROOT (a folder it
  // owns) and the given extra environment entries.
  static RunAs As(std::vector<std::string> env = {}) {
    std::string root = SharedFolder("root2");
    if (!root.empty()) (void)!chown(root.c_str(), kUid, kGid);
    env.push_back("W32_ROOT=" + root);
    return RunAs{kUid, kGid, env};
  }
};

}  // namespace ck_test

// Pty pairs that the serial layer knows as COM ports, through a ComPortMap
// file of the test's own: the test keeps each master side.
#pragma once

#include "pty_pair.h"

#include <ck_test/test_env.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace travik_test {

class ComPorts {
 public:
  // One pty per entry, named COM<number> with the given friendly name.
  struct Port {
    int number;
    std::string friendlyName;
  };
  explicit ComPorts(const std::vector<Port>& ports) {
    std::string file = ck_test::MakeTempDir("com") + "/ports.txt";
    std::ofstream out(file);
    for (const Port& p : ports) {
      ptys_.push_back(std::make_unique<serialtest::PtyPair>());
      out << "COM" << p.number << " = " << ptys_.back()->path();
      if (!p.friendlyName.empty()) out << ", " << p.friendlyName;
      out << "\n";
    }
    setenv("W32_COM_PORTS", file.c_str(), 1);
  }
  ~ComPorts() { unsetenv("W32_COM_PORTS"); }
  ComPorts(const ComPorts&) = delete;
  ComPorts& operator=(const ComPorts&) = delete;

  const serialtest::PtyPair& pty(size_t i) const { return *ptys_[i]; }

 private:
  std::vector<std::unique_ptr<serialtest::PtyPair>> ptys_;
};

}  // namespace travik_test

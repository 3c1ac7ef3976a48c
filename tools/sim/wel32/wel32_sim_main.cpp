// wel32_sim: one simulated terminal in its own process, on a pty and on the
// socket HID backend, for tests with more than one process.
//
//   wel32_sim [--hid-dir DIR] [--pid 7003] [--payload 64] [--journal FILE]
//
// Prints "ready <pty slave path>" once both transports listen; runs until
// its standard input closes.
#include <wel32_sim/terminal.h>
#include <wel32_sim/transports.h>

#include <hidkit/socket_server.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>

int main(int argc, char** argv) {
  std::string hidDir, journalPath;
  uint16_t pid = 0x7003;
  size_t payload = 64;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string key = argv[i], value = argv[i + 1];
    if (key == "--hid-dir") hidDir = value;
    else if (key == "--pid") pid = static_cast<uint16_t>(std::stoul(value, nullptr, 16));
    else if (key == "--payload") payload = std::stoul(value);
    else if (key == "--journal") journalPath = value;
  }
  auto terminal = std::make_shared<wel32sim::Terminal>();
  std::mutex journalMutex;
  if (!journalPath.empty()) {
    terminal->SetJournalSink([&](const std::string& line) {
      std::lock_guard<std::mutex> lock(journalMutex);
      std::ofstream(journalPath, std::ios::app) << line << "\n";
    });
  }
  wel32sim::PtyTransport pty(terminal);
  if (!pty.ok()) {
    std::cerr << "no pty\n";
    return 1;
  }
  std::unique_ptr<hidkit::SocketServer> server;
  if (!hidDir.empty()) {
    server = std::make_unique<hidkit::SocketServer>(
        hidDir + "/wel32.hid", std::make_shared<wel32sim::HidTerminal>(terminal, pid, payload));
    if (!server->ok()) {
      std::cerr << "no socket\n";
      return 1;
    }
  }
  std::cout << "ready " << pty.path() << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

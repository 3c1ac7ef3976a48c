// idmodule_sim: a resident ID card module behind 65-byte HID reports in its
// own process, on the socket HID backend.
//
//   idmodule_sim --hid-dir DIR [--vid 1A2B] [--pid 3C4D] [--fingerprint]
//
// Prints "ready" once the device listens (DIR/idmodule.hid); runs until its
// standard input closes.
#include <idmodule_sim/module.h>

#include <hidkit/socket_server.h>

#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  std::string hidDir;
  uint16_t vid = 0x1A2B, pid = 0x3C4D;
  bool fingerprint = false;
  for (int i = 1; i < argc; ++i) {
    std::string key = argv[i];
    if (key == "--fingerprint") fingerprint = true;
    else if (i + 1 < argc && key == "--hid-dir") hidDir = argv[++i];
    else if (i + 1 < argc && key == "--vid") vid = static_cast<uint16_t>(std::stoul(argv[++i], nullptr, 16));
    else if (i + 1 < argc && key == "--pid") pid = static_cast<uint16_t>(std::stoul(argv[++i], nullptr, 16));
  }
  if (hidDir.empty()) {
    std::cerr << "usage: idmodule_sim --hid-dir DIR [--vid 1A2B] [--pid 3C4D] [--fingerprint]\n";
    return 2;
  }
  auto module = std::make_shared<idmodule::IdModule>(vid, pid);
  if (fingerprint)
    module->Edit([](idmodule::ModuleState& s, idmodule::ModuleFaults&) { s.card.fingerprint.assign(1024, 0xF0); });
  hidkit::SocketServer server(hidDir + "/idmodule.hid", module);
  if (!server.ok()) {
    std::cerr << "no socket\n";
    return 1;
  }
  std::cout << "ready" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}

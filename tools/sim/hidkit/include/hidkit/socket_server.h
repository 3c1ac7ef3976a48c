// Serves one virtual HID device on a Unix socket, for the platform's socket
// backend (w32/hid_virtual.h has the protocol): a simulator process puts
// one server per device into the folder named by W32_VIRTUAL_HID, and every
// process that may connect to the socket can open the device there (the
// socket's mode decides who may, as a device node's does; its identity is
// readable by all in "<socket>.identity"). Share modes are enforced here
// across all connections; a connection that ends closes its open.
#pragma once

#include <w32/hid_virtual.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace hidkit {

class SocketServer {
 public:
  // Listens at `socketPath` (a "*.hid" file in the W32_VIRTUAL_HID folder).
  SocketServer(const std::string& socketPath, std::shared_ptr<w32::hid::VirtualDevice> device);
  // Stop(): the device is unplugged for every client.
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  bool ok() const { return listenFd_ >= 0; }
  const std::string& path() const { return path_; }
  // Removes the socket and ends every connection.
  void Stop();

 private:
  void WriteIdentityFile();
  void AcceptLoop();
  void Serve(int fd);

  std::string path_;
  std::shared_ptr<w32::hid::VirtualDevice> device_;
  w32::hid::ShareTable shares_;
  int listenFd_ = -1;
  int wakeFd_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<int> connections_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace hidkit

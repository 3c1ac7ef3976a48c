// The host's one endpoint on 127.0.0.1: a WebSocket for pages whose Origin
// is on the list, and /control.js, the page-side shim. Every request must
// name a loopback Host.
#pragma once

#include "host_config.h"
#include "page_thread.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace webhost {

class Server {
 public:
  Server(boost::asio::io_context& io, const HostConfig& config, PageThread& page);
  // Binds 127.0.0.1 at the configured port; the port bound, 0 on failure.
  uint16_t Listen();
  void Stop();

 private:
  void Accept();

  boost::asio::io_context& io_;
  const HostConfig& config_;
  PageThread& page_;
  boost::asio::ip::tcp::acceptor acceptor_;
};

// Whether a Host header names this machine's loopback.
bool IsLoopbackHost(const std::string& host);
// The shim's text.
const std::string& ControlScript();

}  // namespace webhost

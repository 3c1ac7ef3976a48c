// Where a page's messages go: the page's WebSocket, written on its own
// strand. Every member may be called from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace webhost {

struct Outlet {
  std::function<void(std::string)> text;
  std::function<void(std::string)> binary;
  // Bytes handed over and not yet written to the socket.
  std::function<size_t()> pending;
};

}  // namespace webhost

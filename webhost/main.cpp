// control_host: lets a web page script the ActiveX-style controls.
//   control_host <config.json>            serve pages (prints the port)
//   control_host --register <library>     call the library's DllRegisterServer
//   control_host --unregister <library>   call its DllUnregisterServer
#include "host_config.h"
#include "page_presenter.h"
#include "page_thread.h"
#include "server.h"

#include <w32/com.h>
#include <w32/module.h>
#include <w32/unicode.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Loads the library and calls the named export, which takes no arguments and returns an HRESULT.
// The exit code is 0 for S_OK, 1 for any other result, success codes such as S_FALSE included, and
// 2 when the library or the export cannot be found.
int SelfRegister(const char* library, const char* entry) {
  CoInitialize(nullptr);
  // A relative name is the user's, taken from the current folder; the
  // loader itself never searches there.
  std::string absolute = library;
  // A drive letter or a leading backslash marks a Windows path, which std::filesystem on a POSIX
  // system would take for a relative name. Such names go to the loader unchanged.
  bool windowsForm = absolute.size() >= 2 && (absolute[1] == ':' || absolute[0] == '\\');
  if (!absolute.empty() && absolute[0] != '/' && !windowsForm) {
    std::error_code ec;
    // From /home/u, ./lib/a.so becomes /home/u/lib/a.so. If the current folder cannot be read, the
    // name stays as given and the load reports the trouble.
    std::filesystem::path full = std::filesystem::absolute(absolute, ec);
    if (!ec) absolute = full.lexically_normal().string();
  }
  std::wstring path = w32::Utf8ToWide(absolute);
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    std::fprintf(stderr, "control_host: cannot load %s: %s\n", library, w32::LastLoaderMessage().c_str());
    return 2;
  }
  using Fn = HRESULT (*)();
  auto fn = reinterpret_cast<Fn>(GetProcAddress(module, entry));
  if (!fn) {
    std::fprintf(stderr, "control_host: %s has no %s\n", library, entry);
    return 2;
  }
  HRESULT hr = fn();
  std::printf("%s: 0x%08X\n", entry, static_cast<unsigned>(hr));
  CoUninitialize();
  return hr == S_OK ? 0 : 1;
}

}  // namespace

// Picks one of the two registration modes or serves pages until a signal comes. Exit code 2 means
// bad usage or an unusable configuration, 1 that the port could not be opened, 0 an orderly stop.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--register") return SelfRegister(argv[2], "DllRegisterServer");
  if (argc == 3 && std::string(argv[1]) == "--unregister") return SelfRegister(argv[2], "DllUnregisterServer");
  // A single argument starting with a dash is refused, so a mistyped option gets the usage text
  // instead of being opened as a file.
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: control_host <config.json> | --register <library> | --unregister <library>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "control_host: cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream text;
  // An empty file leaves the text empty, which ParseHostConfig then refuses as not being a JSON
  // object.
  text << in.rdbuf();
  std::string error;
  auto config = webhost::ParseHostConfig(text.str(), &error);
  if (!config) {
    std::fprintf(stderr, "control_host: %s: %s\n", argv[1], error.c_str());
    return 2;
  }
  // Declared outside the block below so that it outlives the server and the signal set, which both
  // use it.
  boost::asio::io_context io;
  int rc = 0;
  {
    // The presenter outlives the page thread, which releases the controls.
    webhost::PagePresenter presenter(*config);
    webhost::PageThread page;
    // Takes page by reference, so it must come after it: locals are destroyed in reverse order,
    // the server first, then the page thread, then the presenter.
    webhost::Server server(io, *config, page);
    // The returned port is the one to print, because a configured port of 0 means a free one is
    // chosen. Zero here means that listening failed.
    uint16_t port = server.Listen();
    if (!port) {
      std::fprintf(stderr, "control_host: cannot listen on 127.0.0.1:%u\n", config->port);
      return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", port);
    // A piped stdout is normally buffered and io.run blocks, so without the flush a program
    // waiting to read the port might not see it.
    std::fflush(stdout);
    boost::asio::signal_set signals(io, SIGINT, SIGTERM);
    // The handler is run by io.run, not in signal context, so it may call ordinary code. It stops
    // the server first, then makes io.run return, which lets the block end and the objects be
    // destroyed in order.
    signals.async_wait([&](const boost::system::error_code&, int) {
      server.Stop();
      io.stop();
    });
    io.run();
  }
  return rc;
}

// A DevTools-protocol client for the browser tests: Chromium started with a
// debugging port, one page target driven over its WebSocket with
// Runtime.evaluate and real input events (Input.dispatchMouseEvent,
// Input.dispatchKeyEvent).
#pragma once

#include "host_fixture.h"

#include <spawn.h>
#include <sys/wait.h>
#include <csignal>

#include <chrono>
#include <thread>

namespace webhost_test {

// Chromium in a process group of its own, ended whole.
class Browser {
 public:
  explicit Browser(const std::vector<std::string>& argv) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&pid_, args[0], nullptr, &attr, args.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attr);
  }
  ~Browser() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    int status;
    waitpid(pid_, &status, 0);
  }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

inline std::string FindChromium() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (access(p, X_OK) == 0) return p;
  return {};
}

// Headless Chromium's usual switches, its profile under the test's root and
// a dead proxy, so that it reaches nothing but loopback (which Chromium
// never sends through a proxy).
inline std::vector<std::string> ChromiumArgs(const std::string& chromium, const std::string& profile) {
  uint16_t deadProxy = 0;
  {
    net::io_context io;
    tcp::acceptor probe(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    deadProxy = probe.local_endpoint().port();
  }
  return {chromium, "--headless=new", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
          "--disable-component-update", "--disable-sync", "--no-first-run", "--no-default-browser-check",
          "--user-data-dir=" + profile, "--proxy-server=http://127.0.0.1:" + std::to_string(deadProxy)};
}

class DevTools {
 public:
  // Connects to the page target whose URL ends with `pageSuffix`, of the
  // Chromium whose profile is `profile` (started with
  // --remote-debugging-port=0, which writes DevToolsActivePort there).
  bool Connect(const std::string& profile, const std::string& pageSuffix, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(profile + "/DevToolsActivePort");
      std::string portLine;
      if (in && std::getline(in, portLine) && !portLine.empty()) {
        port_ = static_cast<uint16_t>(std::stoi(portLine));
        std::string list;
        if (HttpGet(port_, "/json/list", "127.0.0.1:" + portLine, &list) == 200) {
          for (const auto& t : json::parse(list)) {
            std::string url = t.value("url", "");
            if (t.value("type", "") == "page" && url.size() >= pageSuffix.size() &&
                url.compare(url.size() - pageSuffix.size(), pageSuffix.size(), pageSuffix) == 0)
              return Open(t["webSocketDebuggerUrl"]);
          }
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // A command's result; null on failure (the error goes to `lastError`).
  json Command(const std::string& method, json params = json::object()) {
    int id = nextId_++;
    beast::error_code ec;
    ws_->write(net::buffer(json{{"id", id}, {"method", method}, {"params", params}}.dump()), ec);
    if (ec) return nullptr;
    for (;;) {
      beast::flat_buffer buffer;
      ws_->read(buffer, ec);
      if (ec) return nullptr;
      json m = json::parse(beast::buffers_to_string(buffer.data()), nullptr, false);
      if (!m.is_object() || !m.contains("id") || m["id"] != id) continue;  // events
      if (m.contains("error")) {
        lastError = m["error"].dump();
        return nullptr;
      }
      return m["result"];
    }
  }

  // The value of a script expression (promises awaited); null and
  // `lastError` set when it threw.
  json Evaluate(const std::string& expression) {
    json r = Command("Runtime.evaluate",
                     {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}});
    if (r.is_null()) return r;
    if (r.contains("exceptionDetails")) {
      lastError = r["exceptionDetails"].dump();
      return nullptr;
    }
    return r["result"].value("value", json());
  }

  // Polls `expression` until it is true.
  bool WaitFor(const std::string& expression, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (Evaluate(expression) == true) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // A person's mouse at (x, y) of the viewport, in CSS pixels.
  void Mouse(const std::string& type, double x, double y, const std::string& button = "none", int clicks = 0,
             int buttons = 0) {
    Command("Input.dispatchMouseEvent", {{"type", type}, {"x", x}, {"y", y}, {"button", button},
                                          {"buttons", buttons}, {"clickCount", clicks}});
  }
  void Click(double x, double y, const std::string& button = "left", int clicks = 1) {
    int mask = button == "left" ? 1 : button == "right" ? 2 : 4;
    Mouse("mouseMoved", x, y);
    Mouse("mousePressed", x, y, button, clicks, mask);
    Mouse("mouseReleased", x, y, button, clicks, 0);
  }
  void DoubleClick(double x, double y) {
    Click(x, y, "left", 1);
    Click(x, y, "left", 2);
  }
  void Drag(double x0, double y0, double x1, double y1, int steps = 6) {
    Mouse("mouseMoved", x0, y0);
    Mouse("mousePressed", x0, y0, "left", 1, 1);
    for (int i = 1; i <= steps; ++i)
      Mouse("mouseMoved", x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, "left", 0, 1);
    Mouse("mouseReleased", x1, y1, "left", 1, 0);
  }
  // A key press; `text` is what it types (empty for keys like Enter's own).
  void Key(int vk, const std::string& key, const std::string& text = "") {
    json down{{"type", text.empty() ? "rawKeyDown" : "keyDown"}, {"windowsVirtualKeyCode", vk}, {"key", key}};
    if (!text.empty()) down["text"] = text;
    Command("Input.dispatchKeyEvent", down);
    Command("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"windowsVirtualKeyCode", vk}, {"key", key}});
  }

  std::string lastError;

 private:
  bool Open(const std::string& url) {
    // ws://127.0.0.1:PORT/devtools/page/ID
    size_t path = url.find('/', 5);
    std::string hostPort = url.substr(5, path - 5);
    ws_ = std::make_unique<websocket::stream<tcp::socket>>(io_);
    tcp::resolver resolver(io_);
    beast::error_code ec;
    size_t colon = hostPort.find(':');
    net::connect(ws_->next_layer(), resolver.resolve(hostPort.substr(0, colon), hostPort.substr(colon + 1)), ec);
    if (ec) return false;
    ws_->read_message_max(64u << 20);
    ws_->handshake(hostPort, url.substr(path), ec);
    return !ec;
  }

  net::io_context io_;
  std::unique_ptr<websocket::stream<tcp::socket>> ws_;
  uint16_t port_ = 0;
  int nextId_ = 1;
};

}  // namespace webhost_test

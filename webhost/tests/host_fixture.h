// A running control_host with the scanner control registered from a
// client folder of the test's own, and a WebSocket client for it.
#pragma once

#include <ck_test/child_process.h>
#include <ck_test/client_folder.h>

#include <w32/path.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

namespace webhost_test {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using json = nlohmann::json;

constexpr char kProgId[] = "VELMORASCANNER.VelmoraScannerCtrl.1";
constexpr char kOrigin[] = "http://127.0.0.1:9";

// The client side of one page.
class PageClient {
 public:
  PageClient(uint16_t port, const std::string& origin = kOrigin, const std::string& host = "")
      : ws_(io_) {
    tcp::resolver resolver(io_);
    net::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws_.set_option(websocket::stream_base::decorator([origin](websocket::request_type& req) {
      req.set(http::field::origin, origin);
    }));
    timeval tv{10, 0};
    setsockopt(ws_.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ws_.handshake(host.empty() ? "127.0.0.1:" + std::to_string(port) : host, "/ws", error_);
  }
  bool open() const { return !error_; }

  void SendText(const std::string& text) { ws_.write(net::buffer(text), error_); }
  // The next text message, or null when the connection ended. Frames met
  // on the way (binary messages) are kept in `frames`.
  json Next() {
    for (;;) {
      beast::flat_buffer buffer;
      ws_.read(buffer, error_);
      if (error_) return nullptr;
      std::string data = beast::buffers_to_string(buffer.data());
      if (ws_.got_binary()) {
        frames.push_back(std::move(data));
        continue;
      }
      return json::parse(data);
    }
  }
  // Sends a request and gives its answer; events met on the way are kept.
  json Ask(json request) {
    request["id"] = nextId_++;
    SendText(request.dump());
    for (;;) {
      json m = Next();
      if (m.is_null()) return m;
      if (m.contains("event")) {
        events.push_back(m);
        continue;
      }
      if (m.contains("layers") || m.contains("document")) {
        notices.push_back(m);
        if (dismissModals) DismissModals(m);
        continue;
      }
      if (m["id"] == request["id"]) return m;
    }
  }
  json Create(const std::string& progId = kProgId) {
    return Ask({{"op", "create"}, {"progId", progId}});
  }
  json Call(int64_t handle, const std::string& method, json args = json::array()) {
    return Ask({{"op", "call"}, {"handle", handle}, {"method", method}, {"args", args}});
  }
  // Answers every modal window a layers message shows as a person who
  // presses Escape would (message boxes take their Cancel or only button).
  void DismissModals(const json& m) {
    if (!m.contains("layers")) return;
    for (const auto& layer : m["layers"]) {
      if (!layer["modal"].get<bool>()) continue;
      for (const char* event : {"down", "up"})
        SendText(json{{"op", "input"}, {"handle", m["handle"]}, {"window", layer["window"]}, {"type", "key"},
                      {"event", event}, {"vk", 27}}
                     .dump());
    }
  }
  bool dismissModals = true;

  void Close() {
    beast::error_code ec;
    ws_.close(websocket::close_code::normal, ec);
  }

  std::vector<json> events;
  std::vector<json> notices;      // layers and documents
  std::vector<std::string> frames;  // binary frame messages
  beast::error_code error_;

 private:
  net::io_context io_;
  websocket::stream<tcp::socket> ws_;
  int nextId_ = 1;
};

// A plain HTTP GET, for the shim and the refusals of the handshake.
inline int HttpGet(uint16_t port, const std::string& target, const std::string& host,
                   std::string* body = nullptr, const std::string& origin = "",
                   bool upgrade = false) {
  net::io_context io;
  tcp::socket socket(io);
  tcp::resolver resolver(io);
  net::connect(socket, resolver.resolve("127.0.0.1", std::to_string(port)));
  http::request<http::empty_body> req(http::verb::get, target, 11);
  req.set(http::field::host, host);
  if (!origin.empty()) req.set(http::field::origin, origin);
  if (upgrade) {
    req.set(http::field::upgrade, "websocket");
    req.set(http::field::connection, "upgrade");
    req.set(http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    req.set(http::field::sec_websocket_version, "13");
  }
  http::write(socket, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  beast::error_code ec;
  http::read(socket, buffer, res, ec);
  if (ec) return -1;
  if (body) *body = res.body();
  return static_cast<int>(res.result_int());
}

// A control_host child process and the port it listens on.
struct RunningHost {
  std::unique_ptr<ck_test::ChildProcess> process;
  uint16_t port = 0;  // 0 when the host did not start
};

// control_host serving the control library at `library` (a host path),
// registered first.
inline RunningHost StartHostFor(const json& config, const std::string& library) {
  RunningHost running;
  std::string program = ck_test::BinDir() + "/control_host";
  ck_test::ChildProcess reg({program, "--register", library});
  if (reg.Finish() != 0) return running;
  std::string file = w32::W32Root() + "/host.json";
  std::ofstream(file) << config.dump();
  running.process = std::make_unique<ck_test::ChildProcess>(std::vector<std::string>{program, file});
  std::string line = running.process->ReadLine();
  if (line.rfind("listening on 127.0.0.1:", 0) == 0)
    running.port = static_cast<uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
  return running;
}

// control_host serving the scanner control, registered from a client
// folder of the test's own.
inline RunningHost StartHost(const json& config) {
  std::string client =
      ck_test::LayOutClientFolder("C:\\client", {"libVelmoraScanner.so", "libw32.so"});
  return StartHostFor(config, client + "/libVelmoraScanner.so");
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = StartHost(json{{"port", 0},
                           {"origins", {kOrigin}},
                           {"progIds", {kProgId}},
                           {"window", {{"width", 640}, {"height", 480}}},
                           {"maxMessageBytes", 4096}});
    port_ = host_.port;
    ASSERT_NE(port_, 0);
  }

  RunningHost host_;
  uint16_t port_ = 0;
};

}  // namespace webhost_test

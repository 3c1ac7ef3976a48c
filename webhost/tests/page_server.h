// The page's own web server for the browser tests: serves one page and
// takes what the page posts back to /report.
#pragma once

#include "host_fixture.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace webhost_test {

class PageServer {
 public:
  PageServer() : acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~PageServer() {
    stop_ = true;
    {
      // A blocking accept wakes only for a connection.
      net::io_context io;
      tcp::socket wake(io);
      beast::error_code ec;
      wake.connect(acceptor_.local_endpoint(), ec);
    }
    beast::error_code ec;
    acceptor_.close(ec);
    if (thread_.joinable()) thread_.join();
    for (auto& t : connections_) t.join();
  }
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  uint16_t port() const { return acceptor_.local_endpoint().port(); }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port()); }
  void SetPage(std::string page) {
    std::lock_guard<std::mutex> g(m_);
    page_ = std::move(page);
  }
  // The report, or empty when none came in time.
  std::string WaitReport(std::chrono::seconds limit) {
    std::unique_lock<std::mutex> g(m_);
    cv_.wait_for(g, limit, [this] { return !report_.empty(); });
    return report_;
  }

 private:
  // A browser may open connections it never uses: each gets a thread of
  // its own and a read time-out.
  void Serve() {
    while (!stop_) {
      beast::error_code ec;
      tcp::socket socket(io_);
      acceptor_.accept(socket, ec);
      if (ec) return;
      timeval tv{5, 0};
      setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      connections_.emplace_back([this, s = std::move(socket)]() mutable { Answer(std::move(s)); });
    }
  }

  void Answer(tcp::socket socket) {
    beast::error_code ec;
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    http::read(socket, buffer, req, ec);
    if (ec) return;
    http::response<http::string_body> res(http::status::ok, req.version());
    res.keep_alive(false);
    if (req.target() == "/page.html") {
      std::lock_guard<std::mutex> g(m_);
      res.set(http::field::content_type, "text/html; charset=utf-8");
      res.body() = page_;
    } else if (req.target() == "/report" && req.method() == http::verb::post) {
      std::lock_guard<std::mutex> g(m_);
      report_ = req.body();
      cv_.notify_all();
    } else {
      res.result(http::status::not_found);
    }
    res.prepare_payload();
    http::write(socket, res, ec);
  }

  net::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::vector<std::thread> connections_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable cv_;
  std::string page_, report_;
};

}  // namespace webhost_test

#include "server.h"

#include "message_codec.h"
#include "page.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <deque>

namespace webhost {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

bool IsLoopbackHost(const std::string& host) {
  std::string name = host;
  if (!name.empty() && name[0] == '[') {
    size_t close = name.find(']');
    if (close == std::string::npos) return false;
    std::string rest = name.substr(close + 1);
    name = name.substr(0, close + 1);
    if (!rest.empty() && (rest[0] != ':' || rest.size() == 1 ||
                          !std::all_of(rest.begin() + 1, rest.end(), ::isdigit)))
      return false;
  } else {
    size_t colon = name.find(':');
    if (colon != std::string::npos) {
      std::string port = name.substr(colon + 1);
      if (port.empty() || !std::all_of(port.begin(), port.end(), ::isdigit)) return false;
      name = name.substr(0, colon);
    }
  }
  std::transform(name.begin(), name.end(), name.begin(), ::tolower);
  return name == "127.0.0.1" || name == "localhost" || name == "[::1]";
}

namespace {

// One page's WebSocket.
class PageSocket : public std::enable_shared_from_this<PageSocket> {
 public:
  PageSocket(tcp::socket socket, const HostConfig& config, PageThread& thread)
      : ws_(std::move(socket)), config_(config), thread_(thread) {}

  void Accept(http::request<http::string_body> request) {
    ws_.read_message_max(config_.maxMessageBytes);
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    std::weak_ptr<PageSocket> weak = shared_from_this();
    page_ = std::make_shared<Page>(config_, [weak](std::string text) {
      if (auto self = weak.lock())
        net::post(self->ws_.get_executor(), [self, text = std::move(text)]() mutable {
          self->Queue(std::move(text));
        });
    });
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->Gone();
      self->Read();
    });
  }

 private:
  void Read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->Gone();  // closed, broken or too big
      if (!self->ws_.got_text()) return self->Refuse(websocket::close_code::bad_payload);
      std::string text = beast::buffers_to_string(self->buffer_.data());
      self->buffer_.consume(self->buffer_.size());
      auto request = DecodeRequest(text);
      if (!request) return self->Refuse(websocket::close_code::policy_error);
      std::shared_ptr<Page> page = self->page_;
      self->thread_.Post([page, r = std::move(*request)] { page->Handle(r); });
      self->Read();
    });
  }

  // A malformed message closes this page's connection only.
  void Refuse(websocket::close_code code) {
    ws_.async_close(code, [self = shared_from_this()](beast::error_code) { self->Gone(); });
  }

  // The page has gone: its controls are released on the page thread.
  void Gone() {
    if (!page_) return;
    std::shared_ptr<Page> page = std::move(page_);
    thread_.Post([page] { page->ReleaseAll(); });
  }

  void Queue(std::string text) {
    if (!page_) return;
    outbox_.push_back(std::move(text));
    if (outbox_.size() == 1) Write();
  }

  void Write() {
    ws_.text(true);
    ws_.async_write(net::buffer(outbox_.front()),
                    [self = shared_from_this()](beast::error_code ec, size_t) {
                      if (ec) return self->Gone();
                      self->outbox_.pop_front();
                      if (!self->outbox_.empty()) self->Write();
                    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  const HostConfig& config_;
  PageThread& thread_;
  beast::flat_buffer buffer_;
  std::shared_ptr<Page> page_;
  std::deque<std::string> outbox_;
};

// The first request of a connection: the upgrade to a page's WebSocket, or
// the shim.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  HttpConnection(tcp::socket socket, const HostConfig& config, PageThread& thread)
      : stream_(std::move(socket)), config_(config), thread_(thread) {}

  void Run() {
    parser_.emplace();
    parser_->header_limit(8 * 1024);
    parser_->body_limit(8 * 1024);
    stream_.expires_after(std::chrono::seconds(30));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) {
                       if (ec) return;
                       self->OnRequest(self->parser_->release());
                     });
  }

 private:
  void OnRequest(http::request<http::string_body> req) {
    if (!IsLoopbackHost(std::string(req[http::field::host])))
      return Answer(req, http::status::forbidden, "text/plain", "host refused\n");
    if (websocket::is_upgrade(req)) {
      std::string origin(req[http::field::origin]);
      bool allowed = std::find(config_.origins.begin(), config_.origins.end(), origin) != config_.origins.end();
      if (!allowed || req.target() != "/ws")
        return Answer(req, http::status::forbidden, "text/plain", "origin refused\n");
      stream_.expires_never();
      std::make_shared<PageSocket>(stream_.release_socket(), config_, thread_)->Accept(std::move(req));
      return;
    }
    if (req.method() == http::verb::get && req.target() == "/control.js")
      return Answer(req, http::status::ok, "application/javascript; charset=utf-8", ControlScript());
    Answer(req, http::status::not_found, "text/plain", "not found\n");
  }

  void Answer(const http::request<http::string_body>& req, http::status status, const char* type,
              const std::string& body) {
    auto res = std::make_shared<http::response<http::string_body>>(status, req.version());
    res->set(http::field::content_type, type);
    res->set(http::field::cache_control, "no-store");
    res->keep_alive(false);
    res->body() = body;
    res->prepare_payload();
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code, size_t) {
      beast::error_code ec;
      self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    });
  }

  beast::tcp_stream stream_;
  const HostConfig& config_;
  PageThread& thread_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
};

}  // namespace

Server::Server(net::io_context& io, const HostConfig& config, PageThread& page)
    : io_(io), config_(config), page_(page), acceptor_(io) {}

uint16_t Server::Listen() {
  beast::error_code ec;
  tcp::endpoint at(net::ip::make_address("127.0.0.1"), config_.port);
  acceptor_.open(at.protocol(), ec);
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(at, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return 0;
  Accept();
  return acceptor_.local_endpoint().port();
}

void Server::Stop() {
  beast::error_code ec;
  acceptor_.close(ec);
}

void Server::Accept() {
  acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted) return;
    if (!ec) std::make_shared<HttpConnection>(std::move(socket), config_, page_)->Run();
    Accept();
  });
}

}  // namespace webhost

/*
 * Accepts loopback connections and answers one HTTP request on each, or turns the connection into
 * a page's WebSocket. Server hands each accepted socket to an HttpConnection, which checks the
 * Host header and then serves the script, serves a document, or passes the socket to a PageSocket
 * after checking the Origin. PageSocket decodes messages and posts them to the page thread;
 * replies come back through an Outlet into a queue written one message at a time. Connection
 * objects live as long as a pending handler holds them, and each connection's handlers run on its
 * own strand.
 */
#include "server.h"

#include "message_codec.h"
#include "page.h"
#include "page_presenter.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <fstream>
#include <sstream>

namespace webhost {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The port is cut off and the rest compared whole, ignoring case: "LOCALHOST:8080" and "[::1]:80"
// pass, while "localhost:" fails for its empty port and "::1" for its missing brackets.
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
    // The page owns the outlet and this socket owns the page, so a strong pointer here would be a
    // cycle that keeps both alive.
    std::weak_ptr<PageSocket> weak = shared_from_this();
    auto pending = pending_;
    auto post = [weak, pending](std::string data, bool binary) {
      auto self = weak.lock();
      if (!self) return;
      *pending += data.size();
      // The outlet can be called from other threads, so the data moves to the socket's strand,
      // where outbox_ is used. Its size was counted before this, so the sender sees it at once.
      net::post(self->ws_.get_executor(), [self, data = std::move(data), binary]() mutable {
        self->Queue(std::move(data), binary);
      });
    };
    Outlet outlet;
    outlet.text = [post](std::string text) { post(std::move(text), false); };
    outlet.binary = [post](std::string data) { post(std::move(data), true); };
    // Holds only the counter, so it still answers after the socket is gone.
    outlet.pending = [pending] { return pending->load(); };
    page_ = std::make_shared<Page>(config_, std::move(outlet));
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
      // The next read appends to this buffer, so the message just copied out must be removed
      // first.
      self->buffer_.consume(self->buffer_.size());
      auto request = DecodeRequest(text);
      if (!request) return self->Refuse(websocket::close_code::policy_error);
      // Input past the page's rate is dropped, as a flooded queue would.
      if (request->op == Request::Op::kInput && !self->TakeInputToken()) return self->Read();
      std::shared_ptr<Page> page = self->page_;
      // The task shares ownership of the page, so a request already queued can still run after
      // Gone has let go of it.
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
    // A failed read and a failed write can both end up here; moving page_ out lets only the first
    // post the release. The release is queued behind the requests already posted.
    if (!page_) return;
    std::shared_ptr<Page> page = std::move(page_);
    thread_.Post([page] { page->ReleaseAll(); });
  }

  void Queue(std::string data, bool binary) {
    // Data can still arrive from the outlet after Gone; it is dropped and taken off the pending
    // count.
    if (!page_) {
      *pending_ -= data.size();
      return;
    }
    outbox_.push_back(Outgoing{std::move(data), binary});
    // A message stays in the outbox until its write completes, so a size of 1 means no write is
    // running. The stream allows only one at a time.
    if (outbox_.size() == 1) Write();
  }

  void Write() {
    ws_.text(!outbox_.front().binary);
    ws_.binary(outbox_.front().binary);
    // The buffer points into the front element, which must stay in place until the handler runs;
    // adding to the back of a deque does not move it.
    ws_.async_write(net::buffer(outbox_.front().data),
                    [self = shared_from_this()](beast::error_code ec, size_t) {
                      if (ec) return self->Gone();
                      *self->pending_ -= self->outbox_.front().data.size();
                      self->outbox_.pop_front();
                      if (!self->outbox_.empty()) self->Write();
                    });
  }

  // A token bucket of maxInputRate a second, one second's worth deep.
  bool TakeInputToken() {
    auto now = std::chrono::steady_clock::now();
    double rate = config_.maxInputRate;
    // With a rate of 100 and 40 tokens left, half a second gives 90; two seconds would give 240,
    // cut to 100.
    tokens_ = std::min(rate, tokens_ + rate * std::chrono::duration<double>(now - refilled_).count());
    refilled_ = now;
    if (tokens_ < 1.0) return false;
    tokens_ -= 1.0;
    return true;
  }

  struct Outgoing {
    std::string data;
    bool binary;
  };

  websocket::stream<beast::tcp_stream> ws_;
  const HostConfig& config_;
  PageThread& thread_;
  beast::flat_buffer buffer_;
  std::shared_ptr<Page> page_;
  std::deque<Outgoing> outbox_;
  // Bytes handed to the outlet and not yet written. Shared with the outlet's functions, which may
  // outlive this socket.
  std::shared_ptr<std::atomic<size_t>> pending_ = std::make_shared<std::atomic<size_t>>(0);
  double tokens_ = config_.maxInputRate;
  std::chrono::steady_clock::time_point refilled_ = std::chrono::steady_clock::now();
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
    // One deadline for reading the request and writing the answer, as Answer does not renew it.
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
      // Compared as whole strings, so scheme and port must match the configured entry too.
      bool allowed = std::find(config_.origins.begin(), config_.origins.end(), origin) != config_.origins.end();
      if (!allowed || req.target() != "/ws")
        return Answer(req, http::status::forbidden, "text/plain", "origin refused\n");
      // The HTTP deadline must not cut off a long-lived page; PageSocket sets WebSocket timeouts
      // of its own.
      stream_.expires_never();
      std::make_shared<PageSocket>(stream_.release_socket(), config_, thread_)->Accept(std::move(req));
      return;
    }
    if (req.method() == http::verb::get && req.target() == "/control.js")
      return Answer(req, http::status::ok, "application/javascript; charset=utf-8", ControlScript());
    if (req.method() == http::verb::get && req.target().substr(0, 6) == "/file/") return ServeDocument(req);
    Answer(req, http::status::not_found, "text/plain", "not found\n");
  }

  // A file a control opened for the person: only by the token the page was
  // given, and only while the host still knows it.
  void ServeDocument(const http::request<http::string_body>& req) {
    // The token is only a lookup key; the path that is opened comes from the document found.
    std::string token(req.target().substr(6));
    PagePresenter* presenter = PagePresenter::Current();
    auto doc = presenter ? presenter->FindDocument(token) : std::nullopt;
    if (!doc) return Answer(req, http::status::not_found, "text/plain", "not found\n");
    std::ifstream in(doc->hostPath, std::ios::binary);
    std::stringstream body;
    body << in.rdbuf();
    // A file that could not be opened, perhaps deleted since, gets the same answer as an unknown
    // token.
    if (!in) return Answer(req, http::status::not_found, "text/plain", "not found\n");
    std::string disposition;
    if (!doc->picture) {
      std::string quoted;
      static const char hex[] = "0123456789ABCDEF";
      for (unsigned char c : doc->name) {
        // Other bytes are percent-encoded, so no quote or line break reaches the header: "a b.pdf"
        // becomes "a%20b.pdf".
        if (isalnum(c) || c == '.' || c == '-' || c == '_') quoted.push_back(static_cast<char>(c));
        else quoted += std::string("%") + hex[c >> 4] + hex[c & 15];
      }
      disposition = "attachment; filename*=UTF-8''" + quoted;
    }
    Answer(req, http::status::ok, doc->type.c_str(), body.str(), disposition);
  }

  void Answer(const http::request<http::string_body>& req, http::status status, const char* type,
              const std::string& body, const std::string& disposition = "") {
    // Shared with the completion handler because the response must stay alive until the write
    // ends.
    auto res = std::make_shared<http::response<http::string_body>>(status, req.version());
    res->set(http::field::content_type, type);
    if (!disposition.empty()) res->set(http::field::content_disposition, disposition);
    res->set(http::field::cache_control, "no-store");
    res->keep_alive(false);
    res->body() = body;
    // Sets the content length from the body, so it comes after the body is filled in.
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

// Once a step fails the later ones are skipped, and 0 is returned without accepting.
uint16_t Server::Listen() {
  beast::error_code ec;
  tcp::endpoint at(net::ip::make_address("127.0.0.1"), config_.port);
  acceptor_.open(at.protocol(), ec);
  if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(at, ec);
  if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
  if (ec) return 0;
  Accept();
  // With port 0 configured the system picks a free port, so the bound one is read back.
  return acceptor_.local_endpoint().port();
}

// Ends only the accepting; connections already open go on.
void Server::Stop() {
  beast::error_code ec;
  acceptor_.close(ec);
}

void Server::Accept() {
  // The handler uses `this`, so the Server must outlive the pending accept.
  acceptor_.async_accept(net::make_strand(io_), [this](beast::error_code ec, tcp::socket socket) {
    if (ec == net::error::operation_aborted) return;
    if (!ec) std::make_shared<HttpConnection>(std::move(socket), config_, page_)->Run();
    // Also reached after a failed accept, so one bad connection does not end the loop.
    Accept();
  });
}

}  // namespace webhost

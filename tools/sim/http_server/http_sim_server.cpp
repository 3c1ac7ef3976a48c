// Scripted loopback HTTP server: one thread per connection, request
// reading and scripted answers.
#include <ck_sim/http_sim_server.h>

#include "tls_identity.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace ck_sim {
namespace {

bool NameEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The casts matter: tolower() is undefined for negative char values.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// Request line and header lines of a head that ends in CR LF CR LF.
void ParseHead(std::string_view head, RecordedRequest* r) {
  size_t pos = 0;
  bool first = true;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    // A head cut off in the middle of a line is parsed as well, with its last line running to the
    // end of the text.
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(pos, end - pos);
    pos = end + 2;
    if (line.empty()) break;
    if (first) {
      first = false;
      // The target is all that lies between the first and the last space. A line with a single
      // space, such as "GET /a", fills in only the method.
      size_t a = line.find(' ');
      size_t b = line.rfind(' ');
      r->method = std::string(line.substr(0, a));
      if (a != std::string_view::npos && b > a) {
        r->target = std::string(line.substr(a + 1, b - a - 1));
        r->version = std::string(line.substr(b + 1));
      }
      continue;
    }
    // Splits at the first colon, so "Host: a:80" gives the value "a:80". Lines without a colon are
    // skipped here but stay in the raw bytes.
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    r->headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  }
}

}  // namespace

std::string RecordedRequest::Header(std::string_view name) const {
  for (const auto& h : headers)
    if (NameEquals(h.first, name)) return h.second;
  return {};
}

bool RecordedRequest::HasHeader(std::string_view name) const {
  for (const auto& h : headers)
    if (NameEquals(h.first, name)) return true;
  return false;
}

std::vector<std::string> RecordedRequest::HeaderNames() const {
  std::vector<std::string> names;
  for (const auto& h : headers) names.push_back(h.first);
  return names;
}

struct HttpSimServer::TlsContext {
  SSL_CTX* ctx = nullptr;
  ~TlsContext() {
    if (ctx) SSL_CTX_free(ctx);
  }
};

// One accepted connection: plain or TLS reads and writes that give up when
// the server stops.
class HttpSimServer::Connection {
 public:
  // Takes over `fd` and `ssl` and releases both in the destructor; `stopFd` is only watched. A
  // null `ssl` means plain HTTP.
  Connection(int fd, SSL* ssl, int stopFd) : fd_(fd), ssl_(ssl), stopFd_(stopFd) {}
  ~Connection() {
    if (ssl_) {
      // Must come before the socket is closed, since it sends the TLS closing message over it.
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    ::close(fd_);
  }

  bool Handshake() { return !ssl_ || SSL_accept(ssl_) == 1; }

  // Some bytes; 0 at the end of the stream, on a failure or when stopping.
  size_t ReadSome(char* buffer, size_t size) {
    // Bytes that OpenSSL has already decrypted no longer show up in poll() on the socket, so
    // waiting for them there could hang.
    if (!(ssl_ && SSL_pending(ssl_) > 0)) {
      if (!WaitReadable(-1)) return 0;
    }
    if (ssl_) {
      int n = SSL_read(ssl_, buffer, static_cast<int>(size));
      return n > 0 ? static_cast<size_t>(n) : 0;
    }
    ssize_t n = ::recv(fd_, buffer, size, 0);
    return n > 0 ? static_cast<size_t>(n) : 0;
  }

  bool WriteAll(std::string_view data) {
    // A write may take only part of the data, so the rest is offered again until nothing is left.
    while (!data.empty()) {
      ssize_t n;
      if (ssl_) n = SSL_write(ssl_, data.data(), static_cast<int>(data.size()));
      else n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // False when the server stops during the pause.
  bool Pause(int ms) {
    // Sleeps by polling the stop descriptor: 0 means the time ran out, anything else ends the
    // pause early and counts as stopping.
    pollfd p{stopFd_, POLLIN, 0};
    return ::poll(&p, 1, ms) == 0;
  }

 private:
  bool WaitReadable(int ms) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    int n = ::poll(p, 2, ms);
    // A stop wins over data that is ready at the same time. A hang-up counts as readable, so that
    // the read that follows can fetch the remaining bytes or see the end.
    return n > 0 && !(p[1].revents & POLLIN) && (p[0].revents & (POLLIN | POLLHUP | POLLERR));
  }

  int fd_;
  SSL* ssl_;
  int stopFd_;
};

HttpSimServer::HttpSimServer() : HttpSimServer(Options{}) {}

HttpSimServer::HttpSimServer(Options options) : options_(options) {
  if (options_.tls) {
    tls_ = std::make_unique<TlsContext>();
    tls_->ctx = options_.caFile.empty() ? NewSelfSignedServerContext()
                                        : NewCaIssuedServerContext(options_.caFile);
    if (!tls_->ctx) throw std::runtime_error("http sim: no TLS context");
  }
  acceptor_ = std::make_unique<LoopbackAcceptor>("http sim", 0, [this](int fd) { Accept(fd); });
}

HttpSimServer::~HttpSimServer() {
  // Has to come first: workers_ is walked without a lock, so Accept must no longer run, and the
  // workers leave their reads and pauses when they see the stop descriptor.
  acceptor_->Stop();
  for (auto& t : workers_) t.join();
}

std::string HttpSimServer::Url(std::string_view path) const {
  return std::string(options_.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) +
         std::string(path);
}

void HttpSimServer::Enqueue(HttpResponseScript response) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.push_back(std::move(response));
}

void HttpSimServer::SetDefault(HttpResponseScript response) {
  std::lock_guard<std::mutex> lock(mutex_);
  default_ = std::move(response);
}

std::vector<RecordedRequest> HttpSimServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool HttpSimServer::WaitForRequests(size_t count, int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns at once when enough requests are already recorded; more than `count` is fine too.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return requests_.size() >= count; });
}

size_t HttpSimServer::connections() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_;
}

bool HttpSimServer::Stopping() const {
  // Looks without waiting and without reading from the descriptor, so the signal stays there for
  // the other threads.
  pollfd p{acceptor_->stopFd(), POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

void HttpSimServer::SetPathResponse(std::string path, HttpResponseScript response) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : byPath_)
    if (entry.first == path) { entry.second = std::move(response); return; }
  byPath_.emplace_back(std::move(path), std::move(response));
}

HttpResponseScript HttpSimServer::NextResponse(const std::string& target) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Without a '?' find() gives npos and the whole target is kept; "/files/a?v=2" becomes
  // "/files/a".
  std::string path = target.substr(0, target.find('?'));
  // A path answer is copied and stays in force for later requests, and the queue does not move. A
  // queued answer is used up by the one request that takes it.
  for (const auto& entry : byPath_)
    if (entry.first == path) return entry.second;
  if (queue_.empty()) return default_;
  HttpResponseScript r = std::move(queue_.front());
  queue_.pop_front();
  return r;
}

void HttpSimServer::Record(RecordedRequest request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(std::move(request));
  changed_.notify_all();
}

void HttpSimServer::Accept(int fd) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++connections_;
  }
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(tls_->ctx);
    SSL_set_fd(ssl, fd);
  }
  auto connection = std::make_unique<Connection>(fd, ssl, acceptor_->stopFd());
  // The TLS handshake is left to the worker, so a client that stalls in it does not hold up the
  // accepting of others.
  workers_.emplace_back([this, c = std::move(connection)]() mutable { Serve(std::move(c)); });
}

void HttpSimServer::Serve(std::unique_ptr<Connection> c) {
  // TLS writes go through write(): a client that hangs up must not raise
  // SIGPIPE in the test process. The signal is per thread and dies with it.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  // A client that refuses the certificate ends the handshake here.
  if (!c->Handshake()) return;
  // Bytes received but not yet used, kept from one request to the next. When a client sends two
  // requests at once, the second waits here and is parsed in the next round without another read.
  std::string buffer;
  char chunk[16384];
  auto fill = [&]() {
    size_t n = c->ReadSome(chunk, sizeof(chunk));
    buffer.append(chunk, n);
    return n > 0;
  };

  while (!Stopping()) {
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) {
        // An end of stream between two requests is a normal close and records nothing. Part of a
        // head is recorded with `complete` left false.
        if (!buffer.empty()) {
          RecordedRequest partial;
          partial.raw = buffer;
          ParseHead(buffer, &partial);
          Record(std::move(partial));
        }
        return;
      }
    }
    RecordedRequest req;
    req.raw = buffer.substr(0, headEnd + 4);
    buffer.erase(0, headEnd + 4);
    ParseHead(req.raw, &req);
    // Chosen before the body is read, because the script decides whether it is read at all. Across
    // connections, queued answers therefore go out in the order in which heads arrive.
    HttpResponseScript script = NextResponse(req.target);

    bool intact = true;
    if (script.readBody) {
      if (NameEquals(req.Header("Expect"), "100-continue") &&
          !c->WriteAll("HTTP/1.1 100 Continue\r\n\r\n"))
        return;
      if (NameEquals(req.Header("Transfer-Encoding"), "chunked")) {
        for (;;) {
          size_t lineEnd;
          while ((lineEnd = buffer.find("\r\n")) == std::string::npos)
            if (!fill()) { intact = false; break; }
          if (!intact) break;
          // strtoul() stops at the first character that is not a hex digit, so a chunk extension
          // is ignored: "a;x=1" gives 10.
          size_t size = std::strtoul(buffer.c_str(), nullptr, 16);
          // Size line, CR LF, data, CR LF. For "2\r\nab\r\n" lineEnd is 1 and need is 1 + 2 + 2 +
          // 2 = 7; the last chunk "0\r\n\r\n" needs 5.
          size_t need = lineEnd + 2 + size + 2;
          while (buffer.size() < need)
            if (!fill()) { intact = false; break; }
          if (!intact) break;
          // `raw` keeps the chunk framing as it was received, while `body` gets only the data.
          req.raw.append(buffer, 0, need);
          req.body.append(buffer, lineEnd + 2, size);
          buffer.erase(0, need);
          if (size == 0) break;  // trailers are not used by our clients
        }
      } else {
        // A missing header reads as an empty string, which converts to 0: no body.
        size_t length = std::strtoul(req.Header("Content-Length").c_str(), nullptr, 10);
        while (buffer.size() < length)
          if (!fill()) { intact = false; break; }
        // After a cut there are fewer bytes than announced; if 3 of 10 arrived, those 3 are
        // recorded.
        size_t n = std::min(length, buffer.size());
        req.body.assign(buffer, 0, n);
        req.raw.append(buffer, 0, n);
        buffer.erase(0, n);
      }
    }
    req.complete = intact;
    // Recorded before the final answer is sent, so a client that has its answer finds the request
    // in Requests(). The cut-short ones are recorded too, but get no answer.
    Record(req);
    if (!intact) return;

    // The answer.
    if (script.delayBeforeResponseMs > 0 && !c->Pause(script.delayBeforeResponseMs)) return;
    if (!script.raw.empty()) {
      c->WriteAll(script.raw);
      return;
    }
    using Framing = HttpResponseScript::Framing;
    std::string head = "HTTP/1.1 " + std::to_string(script.status) + " " + script.reason + "\r\n";
    bool hasLength = false, hasEncoding = false;
    for (const auto& h : script.headers) {
      head += h.first + ": " + h.second + "\r\n";
      // A framing header in the script goes out as written and keeps the automatic one away, so a
      // test can announce a length that differs from the body.
      hasLength |= NameEquals(h.first, "Content-Length");
      hasEncoding |= NameEquals(h.first, "Transfer-Encoding");
    }
    if (script.framing == Framing::kContentLength && !hasLength)
      head += "Content-Length: " + std::to_string(script.body.size()) + "\r\n";
    if (script.framing == Framing::kChunked && !hasEncoding) head += "Transfer-Encoding: chunked\r\n";
    head += "\r\n";
    if (!c->WriteAll(head)) return;

    // Body bytes go out with the scripted stall and cut.
    constexpr size_t kNever = HttpResponseScript::kNever;
    size_t sent = 0;
    bool stalled = false;
    // Sends body bytes and returns false when the connection has to end. `sent` runs on across
    // chunks and leaves out their framing: with chunks of 3 and a cut after 4, "abc" goes out
    // whole, then the size line of the next chunk and one byte of it.
    auto payload = [&](std::string_view data) {
      for (;;) {
        // Both limits are tested before the check for empty data, so a stall or cut placed right
        // after the last byte still takes effect. The flag keeps the stall from happening twice.
        if (!stalled && sent == script.stallAfterBodyBytes) {
          stalled = true;
          if (!c->Pause(script.stallMs)) return false;
        }
        if (sent == script.closeAfterBodyBytes) return false;
        if (data.empty()) return true;
        // A piece ends exactly at the next limit: 10 bytes with a stall after 2 go out as 2, the
        // pause, then 8. As `sent` never passes a limit that is still ahead, the subtractions
        // cannot wrap.
        size_t n = data.size();
        if (!stalled && script.stallAfterBodyBytes != kNever)
          n = std::min(n, script.stallAfterBodyBytes - sent);
        if (script.closeAfterBodyBytes != kNever) n = std::min(n, script.closeAfterBodyBytes - sent);
        if (!c->WriteAll(data.substr(0, n))) return false;
        sent += n;
        data.remove_prefix(n);
      }
    };
    // A cut after 0 bytes ends the connection right behind the head, before a chunk size line can
    // go out.
    if (sent == script.closeAfterBodyBytes) return;
    if (script.framing == Framing::kChunked) {
      // The step must not be 0 or the loop would not advance. An empty body skips the loop and
      // sends just the closing chunk.
      size_t step = script.chunkSize ? script.chunkSize : std::max<size_t>(script.body.size(), 1);
      for (size_t at = 0; at < script.body.size(); at += step) {
        std::string_view piece = std::string_view(script.body).substr(at, step);
        char size[32];
        // Chunk sizes are hexadecimal: 16 bytes are announced as "10".
        std::snprintf(size, sizeof(size), "%zx\r\n", piece.size());
        if (!c->WriteAll(size) || !payload(piece) || !c->WriteAll("\r\n")) return;
      }
      if (!c->WriteAll("0\r\n\r\n")) return;
    } else if (!payload(script.body)) {
      return;
    }

    // HTTP/1.0 closes unless the client asks for keep-alive; later versions stay open unless it
    // asks for close.
    const bool http10 = req.version == "HTTP/1.0";
    const std::string connection = req.Header("Connection");
    if (script.framing == Framing::kCloseDelimited || script.closeAfter ||
        NameEquals(connection, "close") || (http10 && !NameEquals(connection, "keep-alive")))
      return;
  }
}

}  // namespace ck_sim

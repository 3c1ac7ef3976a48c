// A scripted HTTP/1.x server on loopback for tests.
//
// It listens on 127.0.0.1 at a port the system picks, records the exact
// bytes of every request it receives, and answers each one with the next
// scripted response (or the default one): any status, headers in the given
// order, a sized, chunked or close-delimited body, raw bytes, a stall before
// or inside the response, or a connection closed mid-response. With
// Options::tls it speaks HTTPS with a fresh self-signed certificate, which a
// verifying client must refuse, or with one issued by a test CA that a
// client may trust (Options::caFile).
//
//   ck_sim::HttpSimServer server;
//   server.Enqueue({.status = 201, .body = "made"});
//   ... client posts to server.Url("/upload") ...
//   auto requests = server.Requests();  // requests[0].raw, .body, .Header("Host")
#pragma once

#include <ck_sim/loopback_acceptor.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace ck_sim {

struct HttpResponseScript {
  enum class Framing {
    kContentLength,  // "Content-Length" is added unless the headers have it
    kChunked,        // "Transfer-Encoding: chunked" is added
    kCloseDelimited, // no length; the connection closes after the body
  };
  static constexpr size_t kNever = static_cast<size_t>(-1);

  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string body;
  Framing framing = Framing::kContentLength;
  size_t chunkSize = 0;            // chunked: bytes per chunk (0: one chunk)
  int delayBeforeResponseMs = 0;   // stall after the request, before any byte
  size_t stallAfterBodyBytes = kNever;
  int stallMs = 0;                 // how long the mid-body stall lasts
  size_t closeAfterBodyBytes = kNever;  // cut the connection after this many body bytes
  std::string raw;                 // when not empty: these bytes instead, then close
  bool readBody = true;            // false: answer after the head, body unread
  bool closeAfter = false;         // close the connection after this response
};

struct RecordedRequest {
  std::string raw;      // exact bytes received: head and body
  std::string method;
  std::string target;
  std::string version;  // "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed
  std::string body;     // chunked bodies decoded
  bool complete = false;  // the whole request arrived

  // First value of a header (name case-insensitive); empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  // Header names in the order received.
  std::vector<std::string> HeaderNames() const;
};

// One part of a multipart/form-data body.
struct MultipartPart {
  std::vector<std::pair<std::string, std::string>> headers;  // in order, values trimmed
  std::string name;      // from Content-Disposition
  std::string filename;  // from Content-Disposition; empty for text parts
  bool hasFilename = false;
  std::string contentType;
  std::string data;      // exact bytes between the part's head and the next boundary
};
// Splits a recorded multipart body by the boundary of its Content-Type
// header value; empty when the body is not in that form.
std::vector<MultipartPart> SplitMultipart(const std::string& contentType,
                                          const std::string& body);

class HttpSimServer {
 public:
  struct Options {
    bool tls = false;
    // With tls: when set, the certificate is issued for 127.0.0.1 and
    // localhost by a fresh test CA whose certificate is written here.
    std::string caFile;
  };

  HttpSimServer();
  explicit HttpSimServer(Options options);
  ~HttpSimServer();
  HttpSimServer(const HttpSimServer&) = delete;
  HttpSimServer& operator=(const HttpSimServer&) = delete;

  uint16_t port() const { return acceptor_->port(); }
  // "http://127.0.0.1:<port>" (https with tls) followed by `path`.
  std::string Url(std::string_view path = "") const;

  // Responses for the next requests, in order; then the default one.
  void Enqueue(HttpResponseScript response);
  void SetDefault(HttpResponseScript response);
  // The answer to every request whose target, without its query, is `path`;
  // it wins over the queue and the default.
  void SetPathResponse(std::string path, HttpResponseScript response);

  std::vector<RecordedRequest> Requests() const;
  // Waits until `count` requests are recorded; false on time-out.
  bool WaitForRequests(size_t count, int timeoutMs) const;
  size_t connections() const;

 private:
  class Connection;
  void Accept(int fd);
  void Serve(std::unique_ptr<Connection> connection);
  HttpResponseScript NextResponse(const std::string& target);
  void Record(RecordedRequest request);
  bool Stopping() const;

  Options options_;
  struct TlsContext;
  std::unique_ptr<TlsContext> tls_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<HttpResponseScript> queue_;
  HttpResponseScript default_;
  std::vector<std::pair<std::string, HttpResponseScript>> byPath_;
  std::vector<RecordedRequest> requests_;
  size_t connections_ = 0;

  std::vector<std::thread> workers_;
  std::unique_ptr<LoopbackAcceptor> acceptor_;  // started last: it calls Accept
};

}  // namespace ck_sim

// One HTTP request and its response, driven step by step on the caller's
// thread the way the synchronous Windows clients go: start (connect, send
// the head and the first body bytes), write more body bytes, wait for the
// response head, then read the body. libcurl does the protocol; each step
// runs its multi handle only until the step's goal is met, so a body is
// streamed as the caller writes it and a response is read as it arrives.
#pragma once

#include <w32/types.h>

#include "internet_error.h"
#include "response_head.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace w32::net {

// Milliseconds; 0 means no limit.
struct Timeouts {
  int connectMs = 0;
  int sendMs = 0;
  int receiveMs = 0;
  int totalMs = 0;  // from Start to the end of the response
};

struct ProxySettings {
  enum class Mode { Environment, None, Named } mode = Mode::Environment;
  std::string proxy;   // Named: "host:port"
  std::string bypass;  // Named: host list
};

struct ExchangeRequest {
  Api api = Api::WinHttp;
  std::string url;     // scheme://host:port/target, already escaped
  std::string method;  // "GET", "POST" ...
  bool http10 = false;
  bool secure = false;
  bool hasBody = false;  // the head announces totalLength as Content-Length
  uint64_t totalLength = 0;
  bool followRedirects = true;
  std::vector<std::string> headerLines;  // "Name: value", sent in this order
  std::string user;
  std::string password;
  ProxySettings proxy;
};

class HttpExchange {
 public:
  HttpExchange(ExchangeRequest request, Timeouts timeouts);
  ~HttpExchange();
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  void SetTimeouts(Timeouts timeouts) { timeouts_ = timeouts; }

  // Each returns 0 or the Windows error number of the failure.
  DWORD Start(const void* data, size_t size);
  DWORD Write(const void* data, size_t size);
  DWORD WaitForResponse();
  DWORD Available(size_t* size);
  // fill: wait until `size` bytes or the end of the body.
  DWORD Read(void* buffer, size_t size, bool fill, size_t* got);

  bool started() const { return started_; }
  bool responseReady() const { return headDone_; }
  const ResponseHead& head() const { return head_; }
  uint64_t bodyWritten() const { return body_.size(); }
  uint64_t totalLength() const { return request_.totalLength; }

 private:
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnWrite(char* data, size_t size, size_t count, void* self);
  static size_t OnRead(char* buffer, size_t size, size_t count, void* self);
  static int OnSeek(void* self, curl_off_t offset, int origin);
  static int OnPrereq(void* self, char*, char*, int, int);
  static int OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow);

  DWORD Configure();
  // Runs the transfer until `ready` holds or it ends; 0 when ready or ended
  // cleanly, else the failure.
  DWORD Pump(const std::function<bool()>& ready);
  void CollectDone();
  void Fail(DWORD error);
  void Progress() { lastProgress_ = std::chrono::steady_clock::now(); }
  int IdleLimitMs() const;
  bool WillFollow() const;

  ExchangeRequest request_;
  Timeouts timeouts_;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* headers_ = nullptr;
  char errorText_[CURL_ERROR_SIZE] = {};

  bool started_ = false;
  bool connected_ = false;
  bool done_ = false;
  DWORD doneError_ = 0;

  std::string body_;  // every body byte written so far (kept for a redirect's resend)
  size_t readPos_ = 0;
  uint64_t uploaded_ = 0;

  ResponseHead head_;
  bool headDone_ = false;
  bool redirectSeen_ = false;
  bool hasLocation_ = false;
  int redirects_ = 0;

  std::string received_;  // body bytes not yet read
  size_t receivedPos_ = 0;

  std::chrono::steady_clock::time_point startedAt_{};
  std::chrono::steady_clock::time_point lastProgress_;
};

}  // namespace w32::net

// libcurl driver of one request.
#include "http_exchange.h"

#include <w32/error.h>
#include <w32/tls_trust.h>

#include "header_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace w32::net {
namespace {

// Serves both as libcurl's limit and in WillFollow, so that the two count alike.
constexpr long kMaxRedirects = 10;  // WinHTTP's and WinINet's default

void GlobalInit() {
  static std::once_flag once;
  // libcurl's global set-up must be finished before the first handle is made; call_once makes
  // threads that arrive together wait for it.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The hosts that never go through a proxy: the environment's list plus
// loopback, as Windows proxy settings bypass local addresses.
std::string NoProxyList() {
  std::string list;
  for (const char* var : {"no_proxy", "NO_PROXY"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      list = v;
      break;
    }
  }
  // libcurl takes "*" as all hosts only when it is the entire list, so nothing may be appended to
  // it.
  if (list == "*") return list;
  if (!list.empty()) list += ',';
  return list + "localhost,127.0.0.1,::1";
}

// "<local>;a.com b.com" -> "localhost,127.0.0.1,::1,a.com,b.com"
std::string BypassList(const std::string& bypass) {
  std::string out = "localhost,127.0.0.1,::1";
  std::string item;
  // Runs at each separator and once after the loop for the last item. Empty items, as between ';'
  // and a space, are dropped, and so is "<local>", for which the loopback names already stand.
  auto flush = [&] {
    if (!item.empty() && item != "<local>") out += ',' + item;
    item.clear();
  };
  for (char c : bypass) {
    if (c == ';' || c == ' ' || c == ',') flush();
    else item += c;
  }
  flush();
  return out;
}

bool IsRedirectStatus(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

HttpExchange::HttpExchange(ExchangeRequest request, Timeouts timeouts)
    : request_(std::move(request)), timeouts_(timeouts) {
  Progress();
}

HttpExchange::~HttpExchange() {
  // The easy handle leaves the multi handle before either is cleaned up; libcurl accepts this even
  // if Fail has already removed it. The header list goes last because libcurl keeps a pointer to
  // it and makes no copy.
  if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
  if (easy_) curl_easy_cleanup(easy_);
  if (multi_) curl_multi_cleanup(multi_);
  if (headers_) curl_slist_free_all(headers_);
}

DWORD HttpExchange::Configure() {
  GlobalInit();
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!easy_ || !multi_) return ERROR_NOT_ENOUGH_MEMORY;
  const ExchangeRequest& r = request_;
  CURL* e = easy_;
  curl_easy_setopt(e, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Windows never follows a redirect from https down to http.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, r.secure ? "https" : "http,https");
  // Keeps "/../" and "/./" in the path as the caller wrote them.
  curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                   r.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText_);
  w32::ApplyTlsTrust(e);
  // Hands the body on as it came, still compressed if the server compressed it.
  curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // Otherwise a proxy's reply to CONNECT would reach OnHeader and be taken for a response head.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (timeouts_.connectMs > 0) curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(timeouts_.connectMs));

  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpExchange::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpExchange::OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &HttpExchange::OnPrereq);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpExchange::OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
  // libcurl calls OnProgress only when this is 0.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

  if (r.followRedirects) {
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  }

  switch (r.proxy.mode) {
    case ProxySettings::Mode::Environment:
      // libcurl copies string options, so the temporary list may go at the end of the statement.
      curl_easy_setopt(e, CURLOPT_NOPROXY, NoProxyList().c_str());
      break;
    case ProxySettings::Mode::None:
      curl_easy_setopt(e, CURLOPT_PROXY, "");
      break;
    case ProxySettings::Mode::Named:
      curl_easy_setopt(e, CURLOPT_PROXY, r.proxy.proxy.c_str());
      curl_easy_setopt(e, CURLOPT_NOPROXY, BypassList(r.proxy.bypass).c_str());
      break;
  }

  if (!r.user.empty()) {
    curl_easy_setopt(e, CURLOPT_USERNAME, r.user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, r.password.c_str());
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
  }

  const bool isPost = r.method == "POST";
  if (r.hasBody || isPost) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // Sets the length to send. No body pointer is given to libcurl, so it fetches the bytes
    // through OnRead as they become available.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(r.totalLength));
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &HttpExchange::OnRead);
    curl_easy_setopt(e, CURLOPT_READDATA, this);
    curl_easy_setopt(e, CURLOPT_SEEKFUNCTION, &HttpExchange::OnSeek);
    curl_easy_setopt(e, CURLOPT_SEEKDATA, this);
    // Replaces only the method word: a PUT with a body goes out by the same path as a POST.
    if (!isPost) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  } else if (r.method == "HEAD") {
    // Tells libcurl that no body follows, whatever Content-Length the response names; changing
    // only the method word would leave it waiting for one.
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    if (r.method != "GET") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str());
  }

  // The head is exactly our lines: libcurl's own Accept, Expect and form
  // Content-Type are switched off, Host and User-Agent come from the lines.
  for (const std::string& line : r.headerLines) headers_ = curl_slist_append(headers_, line.c_str());
  // The colon must come right after the name, so "Accept-Language: de" does not count as an Accept
  // line. Case is ignored.
  auto hasLine = [&](const char* name) {
    size_t n = std::strlen(name);
    for (const std::string& line : r.headerLines)
      if (line.size() > n && line[n] == ':' && HeaderNameEquals(line.substr(0, n), name)) return true;
    return false;
  };
  // A name with a bare colon tells libcurl to leave out its own header of that name. It is added
  // only where the caller has no such line.
  for (const char* name : {"Accept", "Expect", "Content-Type"})
    if (!hasLine(name)) headers_ = curl_slist_append(headers_, (std::string(name) + ":").c_str());
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);

  // This only queues the transfer; it runs when Pump calls curl_multi_perform.
  if (curl_multi_add_handle(multi_, e) != CURLM_OK) return kErrInternal;
  return 0;
}

DWORD HttpExchange::Start(const void* data, size_t size) {
  if (started_) return kErrIncorrectHandleState;
  if (size > request_.totalLength) return ERROR_INVALID_PARAMETER;
  // Set before Configure, so an exchange whose set-up failed cannot be started again.
  started_ = true;
  startedAt_ = std::chrono::steady_clock::now();
  if (size) body_.assign(static_cast<const char*>(data), size);
  if (DWORD err = Configure()) {
    Fail(err);
    return err;
  }
  const bool body = request_.hasBody || request_.method == "POST";
  // With a body, the step is over once libcurl has taken all the bytes given so far, not when the
  // server has answered.
  return Pump([&] { return connected_ && (!body || readPos_ >= body_.size()); });
}

DWORD HttpExchange::Write(const void* data, size_t size) {
  if (!started_) return kErrIncorrectHandleState;
  // With a total length of 10 and 4 bytes held, 6 more are accepted and 7 are refused.
  if (body_.size() + size > request_.totalLength) return ERROR_INVALID_PARAMETER;
  if (done_) return doneError_;  // a server that answered early takes no more
  body_.append(static_cast<const char*>(data), size);
  // OnRead may have paused the transfer when it ran out of bytes. The new ones are appended first,
  // so that it finds them when it is called again.
  curl_easy_pause(easy_, CURLPAUSE_CONT);
  return Pump([&] { return readPos_ >= body_.size(); });
}

DWORD HttpExchange::WaitForResponse() {
  if (!started_ || body_.size() < request_.totalLength) return kErrIncorrectHandleState;
  if (DWORD err = Pump([&] { return headDone_; })) return err;
  // Pump also returns 0 when the transfer ended cleanly, so the head may still be open here.
  if (!headDone_) {
    if (head_.lines.empty()) {
      Fail(kErrInvalidServerResponse);
      return kErrInvalidServerResponse;
    }
    headDone_ = true;  // the transfer ended on this head
  }
  return 0;
}

DWORD HttpExchange::Available(size_t* size) {
  if (!headDone_) return kErrIncorrectHandleState;
  // Waits only when nothing is buffered. A size of 0 with result 0 therefore means the end of the
  // body.
  if (receivedPos_ == received_.size()) {
    if (DWORD err = Pump([&] { return receivedPos_ < received_.size(); })) return err;
  }
  *size = received_.size() - receivedPos_;
  return 0;
}

DWORD HttpExchange::Read(void* buffer, size_t size, bool fill, size_t* got) {
  *got = 0;
  if (!headDone_) return kErrIncorrectHandleState;
  auto* out = static_cast<char*>(buffer);
  while (*got < size) {
    if (receivedPos_ == received_.size()) {
      // Without fill, whatever is at hand is enough, and the call does not wait for more.
      if (*got > 0 && !fill) break;
      DWORD err = Pump([&] { return receivedPos_ < received_.size(); });
      if (receivedPos_ == received_.size()) {
        // The end, or a failure that the bytes already read go before.
        if (err && *got == 0) return err;
        break;
      }
    }
    size_t n = std::min(size - *got, received_.size() - receivedPos_);
    std::memcpy(out + *got, received_.data() + receivedPos_, n);
    receivedPos_ += n;
    *got += n;
  }
  // The buffer is emptied only when all of it has been read; until then receivedPos_ marks the
  // start of the unread part.
  if (receivedPos_ == received_.size()) {
    received_.clear();
    receivedPos_ = 0;
  }
  return 0;
}

int HttpExchange::IdleLimitMs() const {
  if (!connected_) return 0;  // libcurl's connect time-out rules here
  // With a total of 100, the send limit rules at 60 bytes uploaded and the receive limit from 100
  // on. After a redirect the body may not be sent again, so the upload count no longer decides.
  if (uploaded_ < request_.totalLength && !redirectSeen_) return timeouts_.sendMs;
  return timeouts_.receiveMs;
}

DWORD HttpExchange::Pump(const std::function<bool()>& ready) {
  // The wait for the server starts now, not at the caller's previous call.
  Progress();
  // The goal is tested before done_, so bytes that already arrived are delivered ahead of an
  // error. Every failure below goes through Fail and back to this test, which then returns
  // doneError_.
  while (!ready()) {
    if (done_) return doneError_;
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      Fail(kErrInternal);
      continue;
    }
    CollectDone();
    if (ready() || done_) continue;
    int waitMs = 200;
    if (timeouts_.totalMs > 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - startedAt_)
                             .count();
      if (spent >= timeouts_.totalMs) {
        Fail(kErrTimeout);
        continue;
      }
      // With a limit of 1000 ms and 950 spent, the wait shrinks from 200 to 50 ms, so a quiet
      // connection does not overrun the limit by a whole poll.
      waitMs = std::min<int>(waitMs, static_cast<int>(timeouts_.totalMs - spent));
    }
    // Unlike the total limit, this one starts afresh with each sign of progress from the
    // callbacks. It is looked up on every pass because the phase can change during
    // curl_multi_perform.
    const int limit = IdleLimitMs();
    if (limit > 0) {
      auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - lastProgress_)
                      .count();
      if (idle >= limit) {
        Fail(kErrTimeout);
        continue;
      }
      waitMs = std::min<int>(waitMs, static_cast<int>(limit - idle));
    }
    curl_multi_poll(multi_, nullptr, 0, std::max(waitMs, 1), nullptr);
  }
  return 0;
}

void HttpExchange::CollectDone() {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE || msg->easy_handle != easy_) continue;
    CurlOutcome outcome;
    outcome.code = msg->data.result;
    outcome.afterRedirect = redirectSeen_;
    curl_easy_getinfo(easy_, CURLINFO_SSL_VERIFYRESULT, &outcome.sslVerifyResult);
    done_ = true;
    doneError_ = WindowsErrorFor(outcome, request_.api);
    // The transfer can end cleanly on a head that OnHeader left open because it expected a
    // redirect to follow; that head is then the final one.
    if (doneError_ == 0 && !headDone_ && !head_.lines.empty()) headDone_ = true;
  }
}

void HttpExchange::Fail(DWORD error) {
  // The first outcome stands, and a later failure does not replace it. Taking the easy handle out
  // ends the transfer. libcurl forbids that inside its callbacks, so Fail is called only from
  // outside them.
  if (done_) return;
  if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
  done_ = true;
  doneError_ = error;
}

// OnHeader has to tell at the end of a head whether another response will come, before libcurl
// acts on it. This test must therefore agree with the redirect options set in Configure.
bool HttpExchange::WillFollow() const {
  return request_.followRedirects && IsRedirectStatus(head_.status) && hasLocation_ &&
         redirects_ < kMaxRedirects;
}

size_t HttpExchange::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* x = static_cast<HttpExchange*>(self);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  x->Progress();
  // A status line opens a new head, after an interim response or a redirect, so a Location seen in
  // the one before must not count.
  if (line.compare(0, 5, "HTTP/") == 0) {
    x->head_.AddLine(line);
    x->hasLocation_ = false;
    x->headDone_ = false;
    return n;
  }
  if (line.empty()) {
    // Interim responses such as 100 also end with an empty line, but the real head is still to
    // come.
    if (x->head_.status >= 200) {
      if (x->WillFollow()) {
        x->redirectSeen_ = true;
        x->redirects_++;
      } else {
        x->headDone_ = true;
      }
    }
    return n;
  }
  x->head_.AddLine(line);
  // "Location:" has nine characters, so the line must be longer for the header to have a value.
  if (line.size() > 9 && HeaderNameEquals(line.substr(0, 9), "Location:")) x->hasLocation_ = true;
  return n;
}

size_t HttpExchange::OnWrite(char* data, size_t size, size_t count, void* self) {
  auto* x = static_cast<HttpExchange*>(self);
  size_t n = size * count;
  x->Progress();
  x->received_.append(data, n);
  return n;
}

size_t HttpExchange::OnRead(char* buffer, size_t size, size_t count, void* self) {
  auto* x = static_cast<HttpExchange*>(self);
  size_t want = size * count;
  size_t have = x->body_.size() - x->readPos_;
  if (have == 0) {
    // Returning 0 ends the upload, so it is right only when the announced length is reached. With
    // 4 of 10 bytes written, the transfer pauses here until Write resumes it.
    if (x->body_.size() >= x->request_.totalLength) return 0;
    return CURL_READFUNC_PAUSE;  // the caller has not written the rest yet
  }
  size_t n = std::min(want, have);
  std::memcpy(buffer, x->body_.data() + x->readPos_, n);
  x->readPos_ += n;
  x->Progress();
  return n;
}

int HttpExchange::OnSeek(void* self, curl_off_t offset, int origin) {
  auto* x = static_cast<HttpExchange*>(self);
  if (origin != SEEK_SET || offset < 0 || static_cast<size_t>(offset) > x->body_.size())
    return CURL_SEEKFUNC_CANTSEEK;
  // libcurl rewinds when it must send the body again. That works because body_ keeps all bytes,
  // also those already sent.
  x->readPos_ = static_cast<size_t>(offset);
  // The count of a new upload starts low again; against the old total, its first bytes would not
  // pass for progress.
  x->uploaded_ = 0;
  return CURL_SEEKFUNC_OK;
}

int HttpExchange::OnPrereq(void* self, char*, char*, int, int) {
  auto* x = static_cast<HttpExchange*>(self);
  // libcurl calls this once the connection is ready, just before it sends the request. It ends the
  // connect phase for Start and IdleLimitMs.
  x->connected_ = true;
  x->Progress();
  return CURL_PREREQFUNC_OK;
}

int HttpExchange::OnProgress(void* self, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* x = static_cast<HttpExchange*>(self);
  // libcurl also calls this when nothing moves, so only a grown count may renew the idle clock;
  // otherwise the send limit would never expire.
  if (ulnow > 0 && static_cast<uint64_t>(ulnow) > x->uploaded_) {
    x->uploaded_ = static_cast<uint64_t>(ulnow);
    x->Progress();
  }
  (void)dlnow;  // body bytes already count through OnWrite
  return 0;
}

}  // namespace w32::net

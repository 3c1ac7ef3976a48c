/*
 * Streams an HTTP answer through libcurl into a ".part" file and then decides what becomes of it.
 * DownloadFile passes one FileSink to both callbacks: WriteBody stores the data and notes the
 * time, and CheckStall compares that time with the limit. After the transfer the checks run in a
 * fixed order, from transfer error to status, flush and empty body, and only then comes the
 * rename. Failures after the part file is opened end by removing it.
 */
#include "download.h"

#include <w32/tls_trust.h>

#include <curl/curl.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>

namespace update {
namespace {

// Lives on DownloadFile's stack. libcurl runs both callbacks inside curl_easy_perform on the same
// thread, so no lock is needed.
struct FileSink {
  FILE* file = nullptr;
  long long bytes = 0;
  long stallSeconds = 60;
  std::chrono::steady_clock::time_point lastByte = std::chrono::steady_clock::now();
};

// Ends the transfer when no byte has arrived for the stall limit; libcurl's
// own low-speed check averages over a window and lets short trickles through.
int CheckStall(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* sink = static_cast<FileSink*>(user);
  auto idle = std::chrono::steady_clock::now() - sink->lastByte;
  // Any nonzero result makes libcurl abort. With a limit of 60, a gap of 61 seconds ends the
  // transfer; the wait for the first byte counts too. libcurl keeps calling this while nothing
  // arrives.
  return idle > std::chrono::seconds(sink->stallSeconds) ? 1 : 0;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<FileSink*>(user);
  size_t n = size * count;
  // A count other than `n` tells libcurl that the write failed, which ends the transfer, for
  // instance on a full disk.
  if (n && fwrite(data, 1, n, sink->file) != n) return 0;
  sink->bytes += static_cast<long long>(n);
  sink->lastByte = std::chrono::steady_clock::now();
  return n;
}

bool HasAllowedScheme(const std::string& url) {
  // Only the address is lowered, so the prefixes must be given in lower case. The cast is needed
  // because tolower is undefined for negative char values.
  auto starts = [&](const char* prefix) {
    size_t n = std::char_traits<char>::length(prefix);
    if (url.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

// One libcurl global init per transfer, as every transfer of the kit does.
struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

}  // namespace

std::string LoggableUrl(const std::string& url) {
  std::string out = url;
  // The query goes first, so that a "://" or "@" inside it cannot be taken for part of the host.
  // "u:p@host/a?k=1" becomes "host/a".
  size_t cut = out.find_first_of("?#");
  if (cut != std::string::npos) out.resize(cut);
  size_t scheme = out.find("://");
  size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t hostEnd = out.find('/', hostStart);
  // The search starts at the end of the host part and runs backwards, so the last "@" there counts
  // and one in the path is kept.
  size_t at = out.rfind('@', hostEnd == std::string::npos ? out.size() : hostEnd);
  if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
  return out;
}

DownloadResult DownloadFile(const std::string& url, const std::string& hostPath,
                            const DownloadLimits& limits) {
  DownloadResult result;
  if (!HasAllowedScheme(url)) {
    result.error = "only http and https addresses are allowed";
    return result;
  }
  std::string partPath = hostPath + ".part";
  FileSink sink;
  // A link planted under the temporary's name is not followed.
  int fd = open(partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  sink.file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  // fdopen takes over the descriptor only when it succeeds; otherwise it still has to be closed
  // here.
  if (fd >= 0 && !sink.file) close(fd);
  if (!sink.file) {
    result.error = "cannot create " + partPath;
    return result;
  }
  // Declared before the handle, so it is destroyed after it: the global cleanup must come last.
  CurlGlobal global;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  // Stays the reported error when no handle could be made.
  CURLcode code = CURLE_FAILED_INIT;
  if (curl) {
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, limits.maxRedirects);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    sink.stallSeconds = limits.stallSeconds;
    // Restarted here, so the time spent on setup does not count as a stall.
    sink.lastByte = std::chrono::steady_clock::now();
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckStall);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    int trust = w32::ApplyTlsTrust(h);
    // If the trust rule cannot be applied, its error becomes the outcome and nothing is sent.
    code = trust ? static_cast<CURLcode>(trust) : curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  }
  // Buffered data may reach the disk only now, so a write error can first show here. The file must
  // also be closed before it is renamed or removed.
  bool flushed = fclose(sink.file) == 0;
  result.bytes = sink.bytes;
  if (code != CURLE_OK) {
    result.error = curl_easy_strerror(code);
  } else if (result.status < 200 || result.status > 299) {
    result.error = "server answered " + std::to_string(result.status);
  } else if (!flushed) {
    result.error = "cannot write " + partPath;
  } else if (sink.bytes == 0) {
    // Nothing is renamed, so a file already at `hostPath` stays as it was. Callers recognise this
    // case by `bytes` being 0.
    std::remove(partPath.c_str());
    result.ok = true;
    return result;
  } else if (std::rename(partPath.c_str(), hostPath.c_str()) != 0) {
    result.error = "cannot replace " + hostPath;
  } else {
    result.ok = true;
    return result;
  }
  std::remove(partPath.c_str());
  return result;
}

}  // namespace update

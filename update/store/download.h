// Download of one update file over HTTP or HTTPS with the kit's TLS trust
// rule. The body goes to a temporary file beside the target that is renamed
// over it only when the whole answer arrived with a 2xx status, so a failed
// download never leaves a partial or stale-looking file.
#pragma once

#include <string>

namespace update {

struct DownloadLimits {
  long connectSeconds = 30;  // without a connection
  long stallSeconds = 60;    // without a byte
  long maxRedirects = 5;
};

struct DownloadResult {
  bool ok = false;
  long status = 0;        // last HTTP status, 0 when none arrived
  long long bytes = 0;    // body bytes written
  std::string error;      // why it failed, for the log
};

// `url` must be http or https (redirects too); `hostPath` is the target.
// An empty body succeeds with 0 bytes and leaves no file.
DownloadResult DownloadFile(const std::string& url, const std::string& hostPath,
                            const DownloadLimits& limits = DownloadLimits());

// `url` without user info and query, for logs.
std::string LoggableUrl(const std::string& url);

}  // namespace update

// The work of M_HTTPUploadFile: one file, as the multipart field
// "trackdata", to server:port path through a WinINet engine of its own.
#pragma once

#include <string>

namespace mvcam::http {

struct UploadOutcome {
  // 0 uploaded; -96 the file cannot be read or is empty; kUploadRefused
  // the server answered with status 400 or more; else the Windows error of
  // the transfer (12002 when the whole upload outlasted its deadline).
  int code = 0;
  int httpStatus = 0;  // the server's answer, 0 when none came
};

// `server` carries the scheme ("http://host"); the URL is server, ':',
// port, path.
// The upload gets `deadlineMs` in all (0: the library's 30 seconds).
UploadOutcome UploadFileHelper(const wchar_t* server, const wchar_t* path, const wchar_t* filePath, int port,
                               int deadlineMs = 0);

// Failure text for the last error: "HTTP上传失败", followed by the server's
// status when the server refused the file.
std::wstring UploadFailureText(const UploadOutcome& outcome);

}  // namespace mvcam::http

// One-file multipart upload for M_HTTPUploadFile.
#include "upload_file.h"

#include "http_engine_wininet.h"

#include "api/frame/error_codes.h"

#include <cwchar>

namespace mvcam::http {
namespace {

constexpr int kFirstFailureStatus = 400;
// The whole upload, answer included: a server that answers a little at a
// time gets no longer than this.
constexpr int kUploadDeadlineMs = 30000;

int StatusOf(CHTTPEngineWinInet& http) {
  wchar_t code[16] = {};
  unsigned int length = 16;
  if (http.GetResponseHeaderValue(L"Code", code, length) != 0) return 0;
  return static_cast<int>(std::wcstol(code, nullptr, 10));
}

}  // namespace

UploadOutcome UploadFileHelper(const wchar_t* server, const wchar_t* path, const wchar_t* filePath, int port,
                               int deadlineMs) {
  UploadOutcome outcome;
  CHTTPEngineWinInet http;
  http.ResetEngine();
  http.SetTotalTimeOut(deadlineMs > 0 ? deadlineMs : kUploadDeadlineMs);
  if (http.BuildFilePart(filePath, L"trackdata", true, nullptr) == kResultFileUnreadable) {
    outcome.code = kResultFileUnreadable;
    return outcome;
  }
  const std::wstring url = std::wstring(server) + L":" + std::to_wstring(port) + path;
  outcome.code = http.PostToServer(url.c_str(), nullptr, nullptr);
  if (outcome.code == 0) {
    // An error page is no upload.
    outcome.httpStatus = StatusOf(http);
    if (outcome.httpStatus >= kFirstFailureStatus) outcome.code = err::kUploadRefused;
  }
  return outcome;
}

std::wstring UploadFailureText(const UploadOutcome& outcome) {
  std::wstring text = L"HTTP上传失败";
  if (outcome.httpStatus >= kFirstFailureStatus) text += L"(HTTP " + std::to_wstring(outcome.httpStatus) + L")";
  return text;
}

}  // namespace mvcam::http

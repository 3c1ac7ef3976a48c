// M_HTTPUploadFile: one file as a multipart form through the WinINet
// engine, inside the export frame.
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/frame/error_codes.h"
#include "api/frame/last_error.h"
#include "api/frame/library_log.h"
#include "api/frame/session_lock.h"
#include "api/session/session_registry.h"
#include "upload_file.h"

namespace {

constexpr const char* kName = "M_HTTPUploadFile";

}  // namespace

int WINAPI M_HTTPUploadFile(const wchar_t* server, const wchar_t* path, const wchar_t* filePath, int port) {
  // The arguments come before the start line, which shows them.
  if (!server || !path || !mvcam::UsablePath(filePath)) {
    mvcam::LogApiStep(kName, mvcam::kBadArgumentText);
    mvcam::SetErrorMsg(mvcam::err::kBadArgument, mvcam::kBadArgumentText);
    return 0;
  }
  mvcam::ApiCall call(kName, L"准备将 %ls上传到 %ls:%d%ls", filePath, server, port, path);
  {
    // The upload itself runs without the session lock: it needs nothing of
    // the session, and a slow server must not hold up the other exports.
    const mvcam::SessionLock lock;
    if (!mvcam::CurrentSession()) return call.NoSession();
  }
  mvcam::http::UploadOutcome outcome = mvcam::http::UploadFileHelper(server, path, filePath, port);
  if (outcome.code == 0) {
    call.Log(L"HTTP上传成功");
    return 1;
  }
  return call.Fail(outcome.code, mvcam::http::UploadFailureText(outcome).c_str());
}

// CHTTPEngineWinInet: the HTTP engine over WinINet (HTTP/1.0 requests).
#pragma once

#include "http_engine_base.h"
#include "internet_handle.h"
#include "url_parts.h"

class CHTTPEngineWinInet : public CHTTPEngineBase {
 public:
  CHTTPEngineWinInet();
  ~CHTTPEngineWinInet() override;

  int PostToServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) override;
  int GetFromServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) override;
  // A limit on each whole request, answer included; 0 (the default) sets
  // none, and only the time-outs of SetTimeOut apply.
  void SetTotalTimeOut(int milliseconds) { totalTimeoutMs_ = milliseconds; }

 private:
  int CrackUrl(const wchar_t* url, mvcam::http::UrlParts* parts);
  int OpenWinInetSession(const mvcam::http::UrlParts& parts, const wchar_t* user, const wchar_t* password);
  int EndRequest();
  int ReceiveWinInetResponse();
  void CloseHandles();

  mvcam::http::InternetHandle session_;
  mvcam::http::InternetHandle connect_;
  mvcam::http::InternetHandle request_;
  int totalTimeoutMs_ = 0;
};

// CHTTPEngineWinHTTP: the HTTP engine over WinHTTP.
#pragma once

#include "http_engine_base.h"
#include "internet_handle.h"
#include "url_parts.h"

// Carries out the base class's requests over WinHTTP. Each request closes the three handles and
// opens them anew, so one object serves one request at a time.
class CHTTPEngineWinHTTP : public CHTTPEngineBase {
 public:
  CHTTPEngineWinHTTP();
  ~CHTTPEngineWinHTTP() override;

  int PostToServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) override;
  int GetFromServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) override;

 private:
  int CrackUrl(const wchar_t* url, mvcam::http::UrlParts* parts);
  int OpenWinHttpSession(const mvcam::http::UrlParts& parts);
  int ReceiveWinHttpResponse();
  void CloseHandles();

  // Declared in opening order, so that destruction, which runs backwards, ends with the session.
  mvcam::http::InternetHandle session_;
  mvcam::http::InternetHandle connect_;
  mvcam::http::InternetHandle request_;
};

// CHTTPEngineWinHTTP: the HTTP engine over WinHTTP.
#pragma once

#include "http_engine_base.h"
#include "url_parts.h"

class CHTTPEngineWinHTTP : public CHTTPEngineBase {
 public:
  CHTTPEngineWinHTTP();
  ~CHTTPEngineWinHTTP() override;

  int PostToServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) override;
  int GetFromServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) override;

 private:
  // Owns one WinHTTP handle.
  class Handle {
   public:
    Handle() = default;
    ~Handle() { Reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    void Reset(void* handle = nullptr);
    void* get() const { return handle_; }

   private:
    void* handle_ = nullptr;
  };

  int CrackUrl(const wchar_t* url, mvcam::http::UrlParts* parts);
  int OpenWinHttpSession(const mvcam::http::UrlParts& parts);
  int ReceiveWinHttpResponse();
  void CloseHandles();

  Handle session_;
  Handle connect_;
  Handle request_;
};

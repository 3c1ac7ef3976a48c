// CHTTPEngineWinInet: the HTTP engine over WinINet (HTTP/1.0 requests).
#pragma once

#include "http_engine_base.h"
#include "url_parts.h"

class CHTTPEngineWinInet : public CHTTPEngineBase {
 public:
  CHTTPEngineWinInet();
  ~CHTTPEngineWinInet() override;

  int PostToServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) override;
  int GetFromServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) override;

 private:
  // Owns one WinINet handle.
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
  int OpenWinInetSession(const mvcam::http::UrlParts& parts, const wchar_t* user, const wchar_t* password);
  int EndRequest();
  int ReceiveWinInetResponse();
  void CloseHandles();

  Handle session_;
  Handle connect_;
  Handle request_;
};

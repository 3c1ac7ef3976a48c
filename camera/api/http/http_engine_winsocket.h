// CHTTPEngineWinSocket: the socket-shaped engine, whose transfers do not
// exist; its requests fail with -1 while the shared settings still work.
#pragma once

#include "http_engine_base.h"

class CHTTPEngineWinSocket : public CHTTPEngineBase {
 public:
  int PostToServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) override;
  int GetFromServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) override;
};

// Transfers of the socket-shaped engine.
#include "http_engine_winsocket.h"

// Refuses POST and GET at once with kResultNoEngine, touching neither network nor stored answer.
int CHTTPEngineWinSocket::PostToServer(const wchar_t*, const wchar_t*, const wchar_t*) {
  return mvcam::http::kResultNoEngine;
}

int CHTTPEngineWinSocket::GetFromServer(const wchar_t*, const wchar_t*, const wchar_t*) {
  return mvcam::http::kResultNoEngine;
}

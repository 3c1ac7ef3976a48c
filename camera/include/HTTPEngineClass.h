// CHTTPEngineClass: the camera library's synchronous HTTP client.
//
//   CHTTPEngineClass http(1);                       // 0 WinHTTP, 1 WinINet, 2 socket (no transfers)
//   http.AddExtraInfo(L"name", L"value");
//   http.AddFile(L"C:\\out\\page.jpg", L"file", true, nullptr);
//   int rc = http.PostToServer(L"http://server:8080/upload", nullptr, nullptr);
//   unsigned int size = 0;
//   http.GetResponseData(nullptr, size);            // the response body's size
//
// Results: 0 success; a Windows error number (12002 time-out, 12029 cannot
// connect ...); -1 no engine (or a refused name or value); -93 content type
// not 0, 1 or 2; -94 file not written; -95 no response data; -96 file not
// readable or empty; -97 response header absent or empty; -98 buffer too
// small; -99 no response headers; -100 empty POST body. The server's status
// is not a failure: it is kept as the response header "Code".
//
// Copies share one engine; the last one to go deletes it.
#pragma once

#include <w32/types.h>

class CHTTPEngineBase;

class W32_EXPORT CHTTPEngineClass {
 public:
  explicit CHTTPEngineClass(int type);
  ~CHTTPEngineClass();
  CHTTPEngineClass(const CHTTPEngineClass& other);
  CHTTPEngineClass& operator=(const CHTTPEngineClass& other);

  // Forgets fields, files, request and response headers, the response and
  // the boundary; the agent, code page, content type and time-outs stay.
  int Reset();
  int PostToServer(const wchar_t* url, const wchar_t* userName, const wchar_t* password);
  int GetFromServer(const wchar_t* url, const wchar_t* userName, const wchar_t* password);
  // Null buffer: length = characters needed with the terminator.
  int GetResponseHeader(const wchar_t* name, wchar_t* buffer, unsigned int& length);
  // Null buffer: length = the body's size in bytes.
  int GetResponseData(char* buffer, unsigned int& length);
  int SaveFile(const wchar_t* path);
  int SetAgent(const wchar_t* agent);
  int SetContentType(int type);  // 0 multipart form, 1 octet stream, 2 url-encoded form
  int AddRequestHeader(const wchar_t* name, const wchar_t* value);
  int SetBoundary(const wchar_t* boundary);
  int SetCodePage(int codePage);  // of the body texts; 65001 UTF-8, else GBK is announced
  int AddExtraInfo(const wchar_t* name, const wchar_t* value);
  int AddFile(const wchar_t* path, const wchar_t* fieldName, bool withFileName, const wchar_t* contentType);
  // Numbers 0 to 4: connect, send, receive, data send, data receive (ms).
  int SetTimeOut(int number, int milliseconds);

 private:
  CHTTPEngineBase* m_pEngine;
  int m_nReserved;
};

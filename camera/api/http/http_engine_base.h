// CHTTPEngineBase: the request description and the last response that every
// HTTP engine of the camera library shares, and the building of POST bodies
// (multipart form, octet stream, url-encoded form).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace mvcam::http {

// Keys in plain code-unit order, so names are case-sensitive and sorted.
struct CodeUnitLess {
  bool operator()(const std::wstring& a, const std::wstring& b) const { return a < b; }
};
using WideMap = std::map<std::wstring, std::wstring, CodeUnitLess>;

// One AddFile: the part header in the engine's code page and the bytes.
struct FilePart {
  std::string header;
  std::vector<char> bytes;
};

// A POST body: the pieces in the order they go out, and their total.
struct PostBody {
  std::vector<std::string_view> pieces;
  uint64_t length = 0;
  std::string fieldsText;   // owned here; pieces point into it
  std::string closingLine;  // likewise
};

constexpr int kResultNoEngine = -1;
constexpr int kResultBadContentType = -93;
constexpr int kResultFileWrite = -94;
constexpr int kResultNoResponseData = -95;
constexpr int kResultFileUnreadable = -96;
constexpr int kResultHeaderAbsent = -97;
constexpr int kResultBufferTooSmall = -98;
constexpr int kResultNoResponseHeaders = -99;
constexpr int kResultEmptyBody = -100;

// Content types of a POST.
constexpr int kContentMultipart = 0;
constexpr int kContentOctetStream = 1;
constexpr int kContentUrlEncoded = 2;

}  // namespace mvcam::http

class CHTTPEngineBase {
 public:
  CHTTPEngineBase();
  virtual ~CHTTPEngineBase();
  CHTTPEngineBase(const CHTTPEngineBase&) = delete;
  CHTTPEngineBase& operator=(const CHTTPEngineBase&) = delete;

  // 0, a Windows error number, or one of the kResult codes.
  virtual int PostToServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) = 0;
  virtual int GetFromServer(const wchar_t* url, const wchar_t* user, const wchar_t* password) = 0;

  int ResetEngine();
  int GetResponseHeaderValue(const wchar_t* name, wchar_t* buffer, unsigned int& length);
  int GetResponseData(char* buffer, unsigned int& length) const;
  int SaveResponseToFile(const wchar_t* path) const;
  int SetAgent(const wchar_t* agent);
  int SetContentType(int type);
  int AddRequestHeader(const wchar_t* name, const wchar_t* value);
  int SetBoundary(const wchar_t* boundary);
  int SetCodePage(int codePage);
  int AddExtraInfo(const wchar_t* name, const wchar_t* value);
  int BuildFilePart(const wchar_t* path, const wchar_t* fieldName, bool withFileName,
                    const wchar_t* contentType);
  int SetTimeOut(int number, int milliseconds);

  // Facades that share one engine count their references here.
  void AddRef() { refs_.fetch_add(1); }
  // True when the last reference went.
  bool Release() { return refs_.fetch_sub(1) == 1; }

  static std::wstring BuildMultipartContentType(const std::wstring& boundary);

 protected:
  void BuildMultipartDelimiters();
  std::string BuildFieldsBody() const;
  uint64_t GetFilesBodyLength() const;
  // The body of a POST; 0, or kResultEmptyBody when it would be empty.
  int BuildPostBody(mvcam::http::PostBody* body);
  // "Content-Type" for the content type (kResultBadContentType for an
  // unknown one) and "Connection: close" unless the caller chose one.
  int SetPostHeaders();
  // Request headers as one text of "Name: value" lines ended by CR LF.
  std::wstring JoinRequestHeaders() const;
  // The object name of a GET: path, then the form fields as a query.
  std::wstring GetObjectName(const std::wstring& path) const;
  // Stores the agent's default when it is empty, and hands it out.
  const std::wstring& AgentOrDefault();

  // Header lines of a raw CR LF header text into the response headers.
  void ParseRawHeaders(const std::wstring& raw);
  // The body grows while it is read; the previous one is dropped first.
  void BeginResponseData(size_t expected);
  char* ReserveResponseData(size_t more);  // room for `more` bytes at the end
  void CommitResponseData(size_t bytes);   // bytes written at the end
  // Decimal value of a response header (leading blanks skipped); 0 when absent.
  long ResponseHeaderNumber(const std::wstring& name) const;

  int timeouts_[5];
  std::wstring agent_;
  std::wstring boundary_;
  int codePage_;
  int contentType_;
  mvcam::http::WideMap formFields_;
  std::vector<mvcam::http::FilePart> fileParts_;
  mvcam::http::WideMap responseHeaders_;
  std::wstring partOpener_;
  std::wstring closingLine_;
  std::vector<char> responseData_;  // the bytes and a terminating zero; empty: none
  size_t responseSize_ = 0;
  mvcam::http::WideMap requestHeaders_;

 private:
  std::atomic<int> refs_{1};
};

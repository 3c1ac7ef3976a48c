// Request settings, the last response and its file of CHTTPEngineBase.
#include "http_engine_base.h"

#include <w32/path.h>

#include "code_page_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <cwctype>

using namespace mvcam::http;

namespace {

// Keeps the settings of a request between calls and the answer to the last one, for the derived
// engines that do the transfer. Text settings are checked before they are stored, because they are
// later joined as they stand into header lines and part headers. For an answer, an engine calls
// ParseRawHeaders, then BeginResponseData once, then ReserveResponseData and CommitResponseData in
// pairs. The getters and SaveResponseToFile read the buffer this leaves.
constexpr int kAnsiCodePage = 936;
constexpr int kDefaultTimeoutMs = 5000;
constexpr const wchar_t* kDefaultAgent = L"MV_HTTPEngine";

// Null counts as free of breaks, so the setters can test a pointer before they turn null into
// empty text.
bool HasLineBreak(const wchar_t* text) { return text && std::wcspbrk(text, L"\r\n"); }

// An HTTP header name: a token, no separators or blanks.
bool IsHeaderName(const wchar_t* name) {
  if (!name || !*name) return false;
  for (const wchar_t* p = name; *p; ++p) {
    wchar_t c = *p;
    bool ok = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
              (c != 0 && std::wcschr(L"!#$%&'*+-.^_`|~", c));
    if (!ok) return false;
  }
  return true;
}

}  // namespace

CHTTPEngineBase::CHTTPEngineBase() : codePage_(kAnsiCodePage), contentType_(kContentMultipart) {
  std::fill(std::begin(timeouts_), std::end(timeouts_), kDefaultTimeoutMs);
}

CHTTPEngineBase::~CHTTPEngineBase() = default;

// Drops fields, files, headers, delimiters and the last answer, but keeps agent, code page,
// content type and time-outs for the next request.
int CHTTPEngineBase::ResetEngine() {
  formFields_.clear();
  fileParts_.clear();
  requestHeaders_.clear();
  responseHeaders_.clear();
  responseData_.clear();
  responseData_.shrink_to_fit();
  responseSize_ = 0;
  boundary_.clear();
  partOpener_.clear();
  closingLine_.clear();
  return 0;
}

// Lengths count wide characters with the terminating zero: for "200" a null buffer yields 4, and a
// buffer of 3 is refused. A successful copy leaves length as the caller gave it.
int CHTTPEngineBase::GetResponseHeaderValue(const wchar_t* name, wchar_t* buffer, unsigned int& length) {
  if (!name) return kResultHeaderAbsent;
  const std::wstring& value = responseHeaders_[name];  // an absent name gets an empty entry
  if (value.empty()) return kResultHeaderAbsent;
  const unsigned int need = static_cast<unsigned int>(value.size() + 1);
  if (!buffer) {
    length = need;
    return 0;
  }
  if (length < need) return kResultBufferTooSmall;
  std::wmemcpy(buffer, value.c_str(), need);
  return 0;
}

// Works like GetResponseHeaderValue, but counts bytes and leaves out the terminating zero that the
// buffer holds. With no answer stored, the length is 0 and the call succeeds.
int CHTTPEngineBase::GetResponseData(char* buffer, unsigned int& length) const {
  const auto size = static_cast<unsigned int>(responseSize_);
  if (!buffer) {
    length = size;
    return 0;
  }
  if (length < size) return kResultBufferTooSmall;
  if (size) std::memcpy(buffer, responseData_.data(), size);
  return 0;
}

int CHTTPEngineBase::SaveResponseToFile(const wchar_t* path) const {
  if (responseData_.empty() || responseSize_ == 0) return kResultNoResponseData;
  if (!path || !*path) return kResultFileWrite;
  const std::string host = w32::ToHostPath(std::wstring_view(path));
  ::unlink(host.c_str());
  // The old name is already unlinked, so this creates a new file, and a reader that still has the
  // old one open keeps its contents.
  int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return kResultFileWrite;
  const char* p = responseData_.data();
  size_t left = responseSize_;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure too, since going on would loop without progress.
    if (n <= 0) {
      ::close(fd);
      return kResultFileWrite;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result decides as well.
  return ::close(fd) == 0 ? 0 : kResultFileWrite;
}

int CHTTPEngineBase::SetAgent(const wchar_t* agent) {
  // The agent goes out as a header value.
  if (HasLineBreak(agent)) return kResultNoEngine;
  agent_ = agent ? agent : L"";
  return 0;
}

// An unknown type is ignored and still answers 0; the type set before stays in force.
int CHTTPEngineBase::SetContentType(int type) {
  if (type == kContentMultipart || type == kContentOctetStream || type == kContentUrlEncoded)
    contentType_ = type;
  return 0;
}

int CHTTPEngineBase::AddRequestHeader(const wchar_t* name, const wchar_t* value) {
  // A line break would let the text add headers of its own.
  if (!IsHeaderName(name) || HasLineBreak(value)) return kResultNoEngine;
  requestHeaders_[name] = value ? value : L"";
  return 0;
}

int CHTTPEngineBase::SetBoundary(const wchar_t* boundary) {
  if (HasLineBreak(boundary)) return kResultNoEngine;
  boundary_ = boundary ? boundary : L"";
  return 0;
}

// Affects only text converted later: part headers already built by BuildFilePart keep their old
// encoding. It also replaces an Accept-Charset the caller added.
int CHTTPEngineBase::SetCodePage(int codePage) {
  codePage_ = codePage;
  requestHeaders_[L"Accept-Charset"] = codePage == 65001 ? L"utf-8" : L"gbk";
  return 0;
}

int CHTTPEngineBase::AddExtraInfo(const wchar_t* name, const wchar_t* value) {
  // The name stands between quotes in a part header.
  if (!name || std::wcspbrk(name, L"\"\r\n")) return kResultNoEngine;
  formFields_[name] = value ? value : L"";
  return 0;
}

int CHTTPEngineBase::SetTimeOut(int number, int milliseconds) {
  if (number >= 0 && number < 5) timeouts_[number] = milliseconds;
  return 0;
}

const std::wstring& CHTTPEngineBase::AgentOrDefault() {
  if (agent_.empty()) agent_ = kDefaultAgent;
  return agent_;
}

std::wstring CHTTPEngineBase::JoinRequestHeaders() const {
  std::wstring text;
  for (const auto& h : requestHeaders_) text += h.first + L": " + h.second + L"\r\n";
  return text;
}

// With path "/x" and fields a=1 and b=2 the result is "/x?a=1&b=2"; without fields it is the path
// alone. Fields come in key order, not in the order they were added.
std::wstring CHTTPEngineBase::GetObjectName(const std::wstring& path) const {
  std::wstring name = path;
  bool first = true;
  for (const auto& f : formFields_) {
    name += first ? L"?" : L"&";
    name += f.first + L"=" + f.second;
    first = false;
  }
  return name;
}

// A line without a colon, such as the status line, is skipped, and a repeated name keeps its last
// value.
void CHTTPEngineBase::ParseRawHeaders(const std::wstring& raw) {
  for (const std::wstring& line : SplitText(raw, L"\r\n")) {
    std::vector<std::wstring> parts = SplitText(line, L":");
    // The value keeps the blank after the colon and ends at a second colon.
    if (parts.size() > 1) responseHeaders_[parts[0]] = parts[1];
  }
}

// Uses find, so unlike GetResponseHeaderValue a lookup adds no empty entry. " 1234" gives 1234;
// negative or non-numeric text gives 0.
long CHTTPEngineBase::ResponseHeaderNumber(const std::wstring& name) const {
  auto it = responseHeaders_.find(name);
  if (it == responseHeaders_.end()) return 0;
  const wchar_t* p = it->second.c_str();
  while (*p == L' ' || *p == L'\t') ++p;
  long v = std::wcstol(p, nullptr, 10);
  return v < 0 ? 0 : v;
}

void CHTTPEngineBase::BeginResponseData(size_t expected) {
  // A length the server announces is a hint, never an allocation it can force.
  constexpr size_t kMaxReserve = 16u << 20;
  // One byte more than the capacity is allotted, so the terminating zero has room even when the
  // body fills it.
  responseData_.assign(std::min(expected, kMaxReserve) + 1, '\0');
  responseSize_ = 0;
}

// Needs BeginResponseData first, as the capacity is the buffer size less one. The pointer holds
// only until the next call, which may move the buffer.
char* CHTTPEngineBase::ReserveResponseData(size_t more) {
  const size_t capacity = responseData_.size() - 1;
  if (responseSize_ + more > capacity) {
    // Growing by at least half keeps copying rare: with capacity 1024, 1000 bytes held and 100
    // more wanted, grow is 512 and the new capacity 1536.
    size_t grow = std::max(more + 1, capacity / 2);
    responseData_.resize(capacity + grow + 1, '\0');
  }
  return responseData_.data() + responseSize_;
}

// The count must not exceed what ReserveResponseData was last asked for, or the zero lands outside
// the buffer.
void CHTTPEngineBase::CommitResponseData(size_t bytes) {
  responseSize_ += bytes;
  responseData_[responseSize_] = '\0';
}

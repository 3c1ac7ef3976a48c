// The bodies of a POST: multipart parts for files and fields, octet
// streams, url-encoded fields, and the length announced for them.
#include "http_engine_base.h"

#include <w32/path.h>

#include "code_page_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cwchar>

using namespace mvcam::http;

namespace {

// Turns the stored files and form fields into a POST body and the headers that describe it.
// BuildFilePart reads a file and fixes its part header when it is added; the rest is put together
// at sending time. The engine first calls BuildMultipartDelimiters, then SetPostHeaders, then
// BuildPostBody, which lists views of the pieces in sending order with their total length.
// Boundary and code page therefore have to be set before the first file is added.
constexpr const wchar_t* kDefaultBoundary = L"--MORVEK-BOUNDARY--";
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;  // a file part's size must fit 32 bits

// The file's name: the text after the last separator, whichever the path uses.
std::wstring FileNameOf(const std::wstring& path) {
  // "C:\a/b.jpg" gives "b.jpg", and a path without a separator is returned whole.
  size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

// Succeeds only for a regular file of at least 1 byte and less than 4294967295 bytes. An empty
// file is refused like a missing one.
bool ReadWholeFile(const wchar_t* path, std::vector<char>* bytes) {
  const std::string host = w32::ToHostPath(std::wstring_view(path));
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<uint64_t>(st.st_size) < kMaxFileSize;
  if (ok) {
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes->size()) {
      // A read may return less than asked, so it continues at the offset reached. Bytes appended
      // after fstat are not read.
      ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A file that shrank while read is not sent in part.
    ok = got == bytes->size();
  }
  ::close(fd);
  return ok;
}

}  // namespace

std::wstring CHTTPEngineBase::BuildMultipartContentType(const std::wstring& boundary) {
  return L"multipart/form-data; boundary=" + boundary;
}

// For boundary "X" the opener is "--X" and the closing line "--X--", each with CR LF. The default
// is stored in boundary_ itself, so the Content-Type header names the same text.
void CHTTPEngineBase::BuildMultipartDelimiters() {
  if (boundary_.empty()) boundary_ = kDefaultBoundary;
  AgentOrDefault();
  partOpener_ = L"--" + boundary_ + L"\r\n";
  closingLine_ = L"--" + boundary_ + L"--\r\n";
}

int CHTTPEngineBase::BuildFilePart(const wchar_t* path, const wchar_t* fieldName, bool withFileName,
                                   const wchar_t* contentType) {
  // Delimiters are built only when absent, so a SetBoundary after the first file does not change
  // the opener until the next POST builds it again.
  if (partOpener_.empty() || closingLine_.empty()) BuildMultipartDelimiters();
  if (!path || !*path) return kResultFileUnreadable;
  const std::wstring field = fieldName ? fieldName : L"file";
  const std::wstring fileName = FileNameOf(path);
  // Names stand between quotes and the type is a header value: quotes and
  // line breaks in them would break the part header apart.
  if (std::wcspbrk(field.c_str(), L"\"\r\n") || (withFileName && std::wcspbrk(fileName.c_str(), L"\"\r\n")) ||
      (contentType && std::wcspbrk(contentType, L"\r\n")))
    return kResultFileUnreadable;

  FilePart part;
  if (!ReadWholeFile(path, &part.bytes)) return kResultFileUnreadable;

  std::wstring header = partOpener_;
  header += L"Content-Disposition: form-data; name=\"" + field + L"\"";
  if (withFileName) header += L"; filename=\"" + fileName + L"\"";
  header += L"\r\nContent-Type: ";
  header += contentType ? contentType : L"application/octet-stream";
  header += L"\r\n\r\n";
  // Converted now with the current code page, so the header's byte length is final for
  // GetFilesBodyLength.
  part.header = ToCodePage(header, codePage_);
  fileParts_.push_back(std::move(part));
  return 0;
}

// Multipart gives each field its own part, so partOpener_ must be built. The other two types give
// "a=1&b=2".
std::string CHTTPEngineBase::BuildFieldsBody() const {
  std::wstring text;
  for (const auto& f : formFields_) {
    if (contentType_ == kContentMultipart) {
      text += partOpener_ + L"Content-Disposition: form-data; " + L"name=\"" + f.first + L"\"\r\n\r\n" +
              f.second + L"\r\n";
    } else {
      if (!text.empty()) text += L"&";
      text += f.first + L"=" + f.second;
    }
  }
  return ToCodePage(text, codePage_);
}

uint64_t CHTTPEngineBase::GetFilesBodyLength() const {
  if (contentType_ == kContentUrlEncoded) return 0;
  uint64_t length = 0;
  for (const FilePart& p : fileParts_) {
    length += p.bytes.size();
    // The 2 is the CR LF that BuildPostBody puts after the file's bytes: a header of 120 and a
    // file of 1000 bytes count 1122.
    if (contentType_ == kContentMultipart) length += p.header.size() + 2;
  }
  return length;
}

// Content-Type replaces one the caller added, because it must match the body that is built, while
// a non-empty Connection is kept.
int CHTTPEngineBase::SetPostHeaders() {
  switch (contentType_) {
    case kContentMultipart: requestHeaders_[L"Content-Type"] = BuildMultipartContentType(boundary_); break;
    case kContentOctetStream: requestHeaders_[L"Content-Type"] = L"application/octet-stream"; break;
    case kContentUrlEncoded: requestHeaders_[L"Content-Type"] = L"application/x-www-form-urlencoded"; break;
    default: return kResultBadContentType;
  }
  auto it = requestHeaders_.find(L"Connection");
  if (it == requestHeaders_.end() || it->second.empty()) requestHeaders_[L"Connection"] = L"close";
  return 0;
}

// The pieces point into body, so it must stay where it is, neither moved nor changed, until they
// are sent.
int CHTTPEngineBase::BuildPostBody(PostBody* body) {
  // Static, because the pieces still refer to it after the method returns.
  static const char kLineEnd[] = "\r\n";
  body->fieldsText = BuildFieldsBody();
  body->closingLine = contentType_ == kContentMultipart ? ToCodePage(closingLine_, codePage_) : "";
  // Counted after conversion, since a character may take several bytes in the code page.
  body->length = body->fieldsText.size() + body->closingLine.size();
  if (contentType_ != kContentUrlEncoded) body->length += GetFilesBodyLength();
  if (body->length == 0) return kResultEmptyBody;

  body->pieces.clear();
  if (contentType_ != kContentUrlEncoded) {
    // Files come first, then fields, then the closing line, which must be last as it ends the
    // multipart body. In an octet stream the files follow each other with nothing between them.
    for (const FilePart& p : fileParts_) {
      if (contentType_ == kContentMultipart) body->pieces.emplace_back(p.header);
      body->pieces.emplace_back(p.bytes.data(), p.bytes.size());
      if (contentType_ == kContentMultipart) body->pieces.emplace_back(kLineEnd, 2);
    }
  }
  if (!body->fieldsText.empty()) body->pieces.emplace_back(body->fieldsText);
  if (!body->closingLine.empty()) body->pieces.emplace_back(body->closingLine);
  return 0;
}

// HTTP transfer of the control through libcurl: the multipart upload of the
// pictures with the parsing of the server's answer, and the download of
// one file named by its content type.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora {

// Seconds without a single byte moved before a transfer fails with
// libcurl's time-out code (28). 60 unless changed (tests shorten it).
void SetTransferStallSeconds(long seconds);

// Uploads the pictures at `paths` with the upload parameters of theApp:
// 0 accepted, -1 parameters not six, -3 empty list, -18 the server reports
// an error, -19 an answer in no known form, a positive libcurl code when
// the transfer failed.
int upload_multi(const std::vector<std::wstring>& paths);

// Fetches `url` (http or https only) into `targetPath` (a Windows path, 8-bit
// text of the control); `finalPath` gets the name written when WriteFile
// chose another one. 0, a positive libcurl code or a WriteFile code.
int download2(const std::string& targetPath, const std::string& url, std::string* finalPath);

// Writes `body` under a name chosen from the content type and headers:
// 0 written, -1 not writable, -2 no usable file name, -3 unknown type.
int WriteFile(const std::string& targetPath, const std::string& contentType,
              const std::string& headers, const std::string& body, std::string* finalPath);

// Reads the server's answer to an upload: a status other than 2xx or a
// body with "success": false gives -18 with its message, else the body's
// words decide (success 0, error -18, neither -19).
int ClassifyUploadAnswer(long status, const std::string& body);

// Collects the (file name, file id) pairs of an upload answer.
void TransJson(const std::string& answer);
// Takes the error message of an upload answer as the error text.
void TransJsonToGetError(const std::string& answer);

// The shared results, safe from any thread.
std::vector<std::pair<std::wstring, std::wstring>> NewFileIdInfo();
std::wstring ErrorText();
void SetErrorText(const std::wstring& text);

// GBK text cut to at most `maxBytes` bytes without splitting a character.
std::string CutGbk(const std::string& text, size_t maxBytes);
// Header text with Set-Cookie, Cookie and Authorization values masked.
std::string MaskSecrets(const std::string& headers);
// The URL without user info and query, for logs.
std::string UrlForLog(const std::string& url);

}  // namespace velmora

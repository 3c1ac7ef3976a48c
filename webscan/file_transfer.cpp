/*
 * Sends files to a server as one multipart form and fetches single files, both over HTTP or HTTPS
 * with libcurl. upload_multi builds the form from theApp.m_uploadParam and passes the answer to
 * ClassifyUploadAnswer, which stores either the file ids or the server's error message. download2
 * collects headers and body in memory, and WriteFile then chooses the file's name and writes it.
 * The ids and the last error text are shared between threads under one mutex and handed out as
 * copies. In the int results, positive values are libcurl codes and negative ones come from the
 * code here.
 */
#include "file_transfer.h"

#include "file_helpers.h"
#include "module_state.h"
#include "scanner_log.h"

#include <w32/path.h>
#include <w32/text.h>
#include <w32/tls_trust.h>

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <regex>

namespace velmora {
namespace {

constexpr char kLogSource[] = "file_transfer.cpp";

// Atomic because a running transfer reads it in its progress callback while another thread may set
// it.
std::atomic<long> g_stallSeconds{60};
// Guards g_newFileIdInfo and also g_lastErrorText, which is declared elsewhere. It is not
// recursive, so a function that holds it must not call ErrorText, SetErrorText, NewFileIdInfo or
// TransJson.
std::mutex g_resultsMutex;
std::vector<std::pair<std::wstring, std::wstring>> g_newFileIdInfo;

// libcurl's global state is set up once per process and never torn down,
// so transfers on several threads do not race on it.
void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

struct EasyDeleter { void operator()(CURL* e) const { curl_easy_cleanup(e); } };
struct MimeDeleter { void operator()(curl_mime* m) const { curl_mime_free(m); } };
struct SlistDeleter { void operator()(curl_slist* l) const { curl_slist_free_all(l); } };
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// libcurl delivers the body in pieces that are not zero-terminated, hence the explicit length.
// Returning any other count than the one received would make libcurl abort the transfer.
size_t AppendTo(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// Header lines of the last response only: a redirect's headers are dropped
// when the next status line arrives.
size_t AppendHeader(char* data, size_t size, size_t count, void* user) {
  auto* headers = static_cast<std::string*>(user);
  std::string line(data, size * count);
  if (line.compare(0, 5, "HTTP/") == 0) headers->clear();
  headers->append(line);
  return size * count;
}

bool Contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// Changes single bytes and keeps the length, so a position found in the result also fits the
// original text; WriteFile relies on this. The cast is needed because tolower is undefined for
// negative char values.
std::string ToLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The part of the path after its last backslash, ending before the first
// "?" or "&"; at most 255 characters.
std::wstring BaseName(const std::wstring& path) {
  // "C:\scan\a.jpg?x=1&y=2" gives "a.jpg". Without "?" or "&" the search yields npos and the whole
  // name stays.
  size_t slash = path.rfind(L'\\');
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  name = name.substr(0, name.find_first_of(L"?&"));
  return name.substr(0, 255);
}

// Watches that some byte moves in either direction; libcurl's own low-speed
// check averages over seconds of history, so a burst hides a later stall.
struct StallWatch {
  // The clock starts when the object is made, so it has to be created right before the transfer.
  // Connecting counts as standing still until the first byte moves.
  std::chrono::steady_clock::time_point lastMove = std::chrono::steady_clock::now();
  curl_off_t lastDown = 0, lastUp = 0;
  bool stalled = false;

  static int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
    auto* w = static_cast<StallWatch*>(user);
    auto now = std::chrono::steady_clock::now();
    // libcurl passes running totals, so a change in either one since the last call means that data
    // moved. The limit is read anew at each check and a new setting therefore also reaches a
    // running transfer.
    if (dlnow != w->lastDown || ulnow != w->lastUp) {
      w->lastDown = dlnow;
      w->lastUp = ulnow;
      w->lastMove = now;
    } else if (now - w->lastMove >= std::chrono::seconds(g_stallSeconds.load())) {
      // A non-zero return makes libcurl stop with its "aborted by callback" code. The flag lets
      // Result report a timeout in its place.
      w->stalled = true;
      return 1;
    }
    return 0;
  }
  // Progress calls are off by default and must be switched on. The handle keeps a pointer to this
  // object, which therefore has to stay alive and in place until the transfer ends.
  void Apply(CURL* e) {
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &StallWatch::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
  }
  int Result(int rc) const { return stalled ? CURLE_OPERATION_TIMEDOUT : rc; }
};

// libcurl copies the name and the value, so the caller's strings may go away afterwards. The
// explicit size lets a value hold zero bytes.
int AddTextPart(curl_mime* form, const std::string& name, const std::string& value) {
  curl_mimepart* part = curl_mime_addpart(form);
  if (!part) return CURLE_OUT_OF_MEMORY;
  CURLcode rc = curl_mime_name(part, name.c_str());
  if (rc == CURLE_OK) rc = curl_mime_data(part, value.data(), value.size());
  return rc;
}

}  // namespace

// The order of the tests matters. A failing status decides first, whatever the body says. An
// explicit "success": false must be caught before the plain search for "success", which would
// match it too. The word "error" counts only after both, so a body with "success": true and an
// "error" field is a success. Returns 0, -18 for a refusal by the server and -19 for an answer in
// no known form.
int ClassifyUploadAnswer(long status, const std::string& body) {
  if (status < 200 || status > 299) {
    SetErrorText(L"");
    // Steps back over the two characters before the word, so {"error":... is passed on from its
    // brace. The test against 2 keeps the unsigned subtraction from wrapping.
    size_t at = body.find("error");
    TransJsonToGetError(body.substr(at == std::string::npos ? 0 : (at < 2 ? 0 : at - 2)));
    // A gateway's plain error page has no message to extract, so the status stands in for it, as
    // in "HTTP 502".
    if (ErrorText().empty()) SetErrorText(L"HTTP " + std::to_wstring(status));
    return -18;
  }
  static const std::regex kFailed("\"success\"\\s*:\\s*false");
  if (std::regex_search(body, kFailed)) {
    SetErrorText(L"");
    TransJsonToGetError(body.substr(body.find("\"success\"")));
    return -18;
  }
  size_t at = body.find("success");
  if (at != std::string::npos) {
    {
      // The inner block releases the lock before TransJson takes the same mutex; holding it across
      // that call would deadlock.
      std::lock_guard<std::mutex> lock(g_resultsMutex);
      g_newFileIdInfo.clear();
    }
    TransJson(body.substr(at < 2 ? 0 : at - 2));
    return 0;
  }
  at = body.find("error");
  if (at != std::string::npos) {
    SetErrorText(L"");
    TransJsonToGetError(body.substr(at < 2 ? 0 : at - 2));
    return -18;
  }
  SetErrorText(L"后台返回信息不符合格式要求");
  return -19;
}

void SetTransferStallSeconds(long seconds) { g_stallSeconds = seconds; }

std::vector<std::pair<std::wstring, std::wstring>> NewFileIdInfo() {
  std::lock_guard<std::mutex> lock(g_resultsMutex);
  return g_newFileIdInfo;
}

std::wstring ErrorText() {
  std::lock_guard<std::mutex> lock(g_resultsMutex);
  return g_lastErrorText;
}

void SetErrorText(const std::wstring& text) {
  std::lock_guard<std::mutex> lock(g_resultsMutex);
  g_lastErrorText = text;
}

// Cuts without splitting a two-byte character. With a limit of 3, two such characters give 2
// bytes, because the second would end at byte 4. A lead byte at the very end of the text counts as
// one.
std::string CutGbk(const std::string& text, size_t maxBytes) {
  size_t i = 0;
  while (i < text.size()) {
    size_t width = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
    if (i + width > maxBytes) break;
    i += width;
  }
  return text.substr(0, i);
}

// Keeps the header's name and replaces its value: "Cookie: a=b" becomes "Cookie: ***". The match
// stops before the line end, so the lines stay separate in the log.
std::string MaskSecrets(const std::string& headers) {
  static const std::regex kSecret("(^|\\n)((?:set-cookie|cookie|authorization)[ \\t]*:)[^\\r\\n]*",
                                  std::regex::icase);
  return std::regex_replace(headers, kSecret, "$1$2 ***");
}

std::string UrlForLog(const std::string& url) {
  std::string out = url.substr(0, url.find_first_of("?#"));
  size_t scheme = out.find("://");
  size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  size_t hostEnd = out.find('/', hostStart);
  size_t at = out.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
  if (at != std::string::npos && at >= hostStart) out.erase(hostStart, at + 1 - hostStart);
  return out;
}

void TransJson(const std::string& answer) {
  VLOG("enter TransJson");
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  size_t from = 0;
  // With {"filename":"a.jpg","fileid":" as the start, name is 2 and id is 21. The file name begins
  // at 2 + 11 = 13 and ends before the three characters "," at 18, which gives 5 characters. The
  // id takes the 32 characters from 30 on, and the search resumes at 62.
  for (;;) {
    size_t name = answer.find("filename", from);
    if (name == std::string::npos) break;
    size_t id = answer.find("fileid", name);
    if (id == std::string::npos) break;
    // filename":"<name>","fileid":"<32 characters>
    bool inForm = answer.compare(name, 11, "filename\":\"") == 0 && id >= name + 11 + 3 &&
                  answer.compare(id - 3, 3, "\",\"") == 0 &&
                  answer.compare(id, 9, "fileid\":\"") == 0 && id + 9 + 32 <= answer.size();
    if (!inForm) {
      // Moves on by the length of "filename" alone, so an entry in another form does not swallow a
      // good one that follows it.
      from = name + 8;
      continue;
    }
    std::string fileName = CutGbk(answer.substr(name + 11, id - 3 - (name + 11)), 127);
    std::string fileId = answer.substr(id + 9, 32);
    pairs.emplace_back(w32::MultiByteToWide(fileName), w32::MultiByteToWide(fileId));
    from = id + 41;
  }
  {
    std::lock_guard<std::mutex> lock(g_resultsMutex);
    // The list is gathered without the lock and swapped in at once, so a reader sees the old list
    // or the complete new one. An answer without pairs leaves an empty list.
    g_newFileIdInfo = std::move(pairs);
  }
  VLOG("leave TransJson");
}

void TransJsonToGetError(const std::string& answer) {
  VLOG("enter TransJsonToGetError");
  std::string text = CutGbk(answer, 1023);
  // Takes the message to be the last field, closed by three characters. In
  // {"error":{"message":"bad"}} the word starts at 11, the text at 11 + 10 = 21, and dropping the
  // final "}} leaves "bad". A text too short for this gives an empty message, which
  // ClassifyUploadAnswer uses as the sign to fall back to the status.
  size_t at = text.find("message");
  std::string message;
  if (at != std::string::npos && text.size() >= 3 && at + 10 <= text.size() - 3)
    message = CutGbk(text.substr(at + 10, text.size() - 3 - (at + 10)), 127);
  SetErrorText(w32::MultiByteToWide(message));
  if (!message.empty()) VLOG("errorMessage is %s", ToAnsi(w32::MultiByteToWide(message)).c_str());
  VLOG("leave TransJsonToGetError");
}

// Needs exactly six parameters: the address, then five form values in the order of kFields.
// Returns -1 for another count and -3 for no files, both before libcurl is touched. Otherwise the
// result is a libcurl code or that of ClassifyUploadAnswer.
int upload_multi(const std::vector<std::wstring>& paths) {
  VLOG("enter upload_multi");
  const std::vector<std::wstring> params = theApp.m_uploadParam;
  if (params.size() != 6) {
    VLOG("leave upload_multi");
    return -1;
  }
  if (paths.empty()) {
    VLOG("leave upload_multi");
    return -3;
  }
  InitCurlOnce();
  int result = 0;
  Easy easy(curl_easy_init());
  if (!easy) {
    result = CURLE_FAILED_INIT;
  } else {
    CURL* e = easy.get();
    Mime form(curl_mime_init(e));
    static const char* const kFields[] = {"sysid", "aab301", "yab003", "loginid", "busitype"};
    // From here on each step runs only while result is 0, so the first failure skips the rest of
    // the form and the transfer, and its code reaches the common error handling below.
    for (int i = 1; i <= 5 && result == 0; ++i) {
      std::string value = CutGbk(w32::WideToMultiByte(params[i]), 127);
      VLOG("theApp.m_uploadParam[%d] is %s", i, ToAnsi(params[i]).c_str());
      curl_mimepart* part = curl_mime_addpart(form.get());
      result = part ? curl_mime_name(part, kFields[i - 1]) : CURLE_OUT_OF_MEMORY;
      if (result == 0) result = curl_mime_data(part, value.data(), value.size());
      if (result == 0) result = curl_mime_type(part, "text");
    }
    for (const std::wstring& path : paths) {
      if (result != 0) break;
      VLOG("upload picName is %s, size is %d KB", ToAnsi(path).c_str(), GetFileSizeKB(path));
      // A file adds two parts: "sendfile" with its content, and a text part whose name and value
      // are both its base name.
      curl_mimepart* part = curl_mime_addpart(form.get());
      result = part ? curl_mime_name(part, "sendfile") : CURLE_OUT_OF_MEMORY;
      // Setting the file also sets the sent name to the host path's base name, so the call that
      // sets the page's name has to come after this one. The content is read while the transfer
      // runs, and the file must still exist then.
      if (result == 0) result = curl_mime_filedata(part, w32::ToHostPath(path).c_str());
      // The file's name as the page knows it, in the ANSI code page.
      if (result == 0)
        result = curl_mime_filename(
            part, w32::WideToMultiByte(path.substr(path.rfind(L'\\') + 1)).c_str());
      std::string base = CutGbk(w32::WideToMultiByte(BaseName(path)), 255);
      if (result == 0) result = AddTextPart(form.get(), base, base);
    }
    if (result == 0) result = AddTextPart(form.get(), "submit", "send");

    // An empty "Expect:" removes the header with which libcurl would wait for a "100 Continue"
    // before sending a large form.
    Slist headers(curl_slist_append(nullptr, "Expect:"));
    std::string url = w32::WideToMultiByte(params[0]);
    VLOG("theApp.m_uploadParam[0] is %s", UrlForLog(url).c_str());
    std::string head, body;
    // Starts empty, so a first character of zero later shows that libcurl wrote no detail and its
    // general text for the code is used.
    char errorText[CURL_ERROR_SIZE] = {};
    if (result == 0) {
      curl_easy_setopt(e, CURLOPT_URL, url.c_str());
      curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
      // Keeps libcurl from using signals for timeouts, which would not work with transfers on
      // several threads.
      curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, 5L);
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
      curl_easy_setopt(e, CURLOPT_MIMEPOST, form.get());
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &AppendTo);
      curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
      curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &AppendHeader);
      curl_easy_setopt(e, CURLOPT_HEADERDATA, &head);
      curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
      // A 301/302 answer to the form keeps it a POST with its body.
      curl_easy_setopt(e, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
      curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
      StallWatch watch;
      watch.Apply(e);
      w32::ApplyTlsTrust(e);
      result = watch.Result(curl_easy_perform(e));
    }
    if (result != 0) {
      VLOG("res != CURLE_OK");
      std::fprintf(stderr, "curl_easy_perform() failed: %s\n",
                   errorText[0] ? errorText : curl_easy_strerror(static_cast<CURLcode>(result)));
    } else {
      long status = 0;
      curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
      std::string received = MaskSecrets(head) + body;
      VLOG("recv host data is %s", ToAnsi(w32::MultiByteToWide(received)).c_str());
      result = ClassifyUploadAnswer(status, body);
    }
  }
  // Libcurl failures share one text about network trouble. For -18 and -19 ClassifyUploadAnswer
  // has already set a more exact one.
  if (result != 0 && result != -18 && result != -19) SetErrorText(L"网络异常");
  VLOG("leave upload_multi");
  return result;
}

// Chooses a name from the content type or the server's file name, then writes the body. Returns -1
// when the file cannot be written, -2 for an unusable server file name and -3 for an unknown type;
// the last two leave the disk untouched. finalPath is set after a complete write, and is left
// alone when the target name was kept, so the caller should fill it with the target beforehand.
int WriteFile(const std::string& targetPath, const std::string& contentType,
              const std::string& headers, const std::string& body, std::string* finalPath) {
  VLOG("enter WriteFile");
  VLOG("fileName:%s", targetPath.c_str());
  VLOG("extName:%s", contentType.c_str());
  VLOG("bodyData size:[%d]", static_cast<int>(body.size()));
  std::string newName;
  bool keepTarget = false;
  size_t slash = targetPath.find_last_of("\\/");
  size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // The search starts after the last separator, so dots in folder names do not count. It finds the
  // first dot: "C:\t.1\a.b.jpg" has the stem "C:\t.1\a".
  size_t dot = targetPath.find('.', nameStart);
  std::string stem = targetPath.substr(0, dot);
  // A picture is named after the type the server gave it, so the file's
  // name says what it holds (the target's own extension is only a guess).
  const char* pictureExt = Contains(contentType, "tif")    ? ".tif"
                           : Contains(contentType, "jpeg") ? ".jpg"
                           : Contains(contentType, "png")  ? ".png"
                                                           : nullptr;
  if (contentType.empty()) {
    // A 2xx answer without a type: the bytes as they came, at the target.
    VLOG("extName is NULL");
    keepTarget = true;
    newName = targetPath;
  } else if (pictureExt) {
    VLOG("file is pic,no need change type");
    newName = stem + pictureExt;
    keepTarget = newName == targetPath;
  } else {
    // Only the search uses the lower-case copy. The value is cut from the original headers at the
    // same position and keeps its case.
    std::string lowerHeaders = ToLower(headers);
    size_t at = lowerHeaders.find("filename=");
    if (at != std::string::npos) {
      // The value of filename=, quoted or up to ";" or the line's end.
      std::string value = headers.substr(at + 9);
      value = value.substr(0, value.find_first_of("\r\n"));
      if (!value.empty() && value[0] == '"') {
        size_t close = value.find('"', 1);
        value = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      } else {
        value = value.substr(0, value.find(';'));
      }
      while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
      VLOG("tmepFileName is:%s", value.c_str());
      // Just the extension of the server's name is used. The folder and the stem come from
      // targetPath, so a path in the header cannot move the file elsewhere.
      size_t baseStart = value.find_last_of("\\/");
      std::string base = baseStart == std::string::npos ? value : value.substr(baseStart + 1);
      size_t extDot = base.rfind('.');
      if (extDot != std::string::npos) {
        std::string ext = base.substr(extDot + 1);
        // One to four letters or digits are accepted. "report.docx" with the stem "C:\t\f1" gives
        // "C:\t\f1.docx", while "a." and "a.backup" end in -2.
        bool ok = !ext.empty() && ext.size() <= 4;
        for (char c : ext) ok = ok && std::isalnum(static_cast<unsigned char>(c));
        if (!ok) {
          VLOG("find fileName error");
          VLOG("leave WriteFile");
          return -2;
        }
        VLOG("strExtName1 is:%s", ("." + ext).c_str());
        newName = stem + "." + ext;
      } else if (Contains(headers.substr(at), "userImage")) {
        VLOG("file is userImage");
        newName = targetPath;
      } else {
        VLOG("find fileName error");
        VLOG("leave WriteFile");
        return -2;
      }
    } else {
      // The first entry found inside the content type wins, so a new one must stand before any
      // shorter word it contains. "application/vnd.ms-excel" matches "excel" and gives ".xls".
      static const std::pair<const char*, const char*> kTypes[] = {
          {"wordprocessingml", ".docx"}, {"msword", ".doc"},   {"excel", ".xls"},
          {"spreadsheetml", ".xlsx"},    {"powerpoint", ".ppt"}, {"presentation", ".pptx"},
          {"zip", ".zip"},               {"plain", ".txt"},    {"pdf", ".pdf"},
          {"wav", ".wav"},               {"gif", ".gif"},      {"mpeg", ".mp3"}};
      const char* ext = nullptr;
      for (const auto& t : kTypes)
        if (Contains(contentType, t.first)) { ext = t.second; break; }
      if (!ext) {
        VLOG("unknow file");
        VLOG("leave WriteFile");
        return -3;
      }
      newName = stem + ext;
    }
  }
  std::FILE* f = std::fopen(w32::ToHostPath(newName).c_str(), "wb");
  if (!f) {
    VLOG("write file failed!");
    VLOG("leave WriteFile");
    return -1;
  }
  size_t written = std::fwrite(body.data(), 1, body.size(), f);
  // fclose writes out what is still buffered and can fail on a full disk, so its result counts
  // too. It stands first in the condition so that the file is closed even after a short write.
  bool ok = std::fclose(f) == 0 && written == body.size();
  VLOG("fileName:[%s]", newName.c_str());
  VLOG("write_length:[%d]", static_cast<int>(written));
  if (!ok) {
    VLOG("write file failed!");
    VLOG("leave WriteFile");
    return -1;
  }
  if (!keepTarget && finalPath) *finalPath = newName;
  VLOG("leave WriteFile");
  return 0;
}

int download2(const std::string& targetPath, const std::string& url, std::string* finalPath) {
  VLOG("enter download2");
  std::string scheme = ToLower(url.substr(0, url.find("://")));
  if (url.find("://") == std::string::npos || (scheme != "http" && scheme != "https")) {
    VLOG(" curl_easy_perform function failed return %d\n", CURLE_UNSUPPORTED_PROTOCOL);
    VLOG("leave download2");
    return CURLE_UNSUPPORTED_PROTOCOL;
  }
  InitCurlOnce();
  Easy easy(curl_easy_init());
  if (!easy) {
    VLOG("leave download2");
    return CURLE_FAILED_INIT;
  }
  CURL* e = easy.get();
  std::string headers, body;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Applies the same limit to redirects, so a server cannot send the transfer on to a local file
  // or another protocol.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &AppendHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &headers);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &AppendTo);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
  // A status of 400 or above becomes a libcurl error, so the server's error page is not stored as
  // the requested file.
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  StallWatch watch;
  watch.Apply(e);
  w32::ApplyTlsTrust(e);
  VLOG("download url is %s", UrlForLog(url).c_str());
  int result = watch.Result(curl_easy_perform(e));
  long status = 0;
  if (result == 0) {
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    // Catches what the option above lets through, such as a 304 or a redirect status without a
    // target.
    if (status < 200 || status > 299) result = CURLE_HTTP_RETURNED_ERROR;
  }
  if (result != 0) {
    VLOG(" curl_easy_perform function failed return %d\n", result);
    VLOG("leave download2");
    return result;
  }
  // The string belongs to the handle and is copied into contentType while the handle is alive;
  // easy.reset() below would leave the pointer dangling. A response without a type gives null,
  // which leaves contentType empty.
  char* type = nullptr;
  std::string contentType;
  if (curl_easy_getinfo(e, CURLINFO_CONTENT_TYPE, &type) != CURLE_OK) VLOG("get type error");
  else if (type) contentType = type;
  VLOG("type is:%s", contentType.c_str());
  VLOG("fileType is:%s", contentType.c_str());
  double size = 0, total = 0;
  curl_off_t speed = 0;
  if (curl_easy_getinfo(e, CURLINFO_SIZE_DOWNLOAD, &size) == CURLE_OK && size > 0)
    VLOG("Data downloaded: %0.0f bytes.\n", size);
  else
    VLOG("parameter CURLINFO_SIZE_DOWNLOAD return %d\n", 0);
  if (curl_easy_getinfo(e, CURLINFO_TOTAL_TIME, &total) == CURLE_OK && total > 0)
    VLOG("Total download time: %0.3f sec.\n", total);
  else
    VLOG("parameter CURLINFO_TOTAL_TIME return %d\n", 0);
  if (curl_easy_getinfo(e, CURLINFO_SPEED_DOWNLOAD_T, &speed) == CURLE_OK && speed > 0)
    VLOG("Average download speed: %0.3f kbyte/sec.\n", speed / 1024.0);
  else
    VLOG("parameter CURLINFO_SPEED_DOWNLOAD return %d\n", 0);
  easy.reset();
  VLOG("respHeadData is:%s", MaskSecrets(headers).c_str());
  // Past this point a negative result means that the transfer worked but the file could not be
  // named or written.
  int written = WriteFile(targetPath, contentType, headers, body, finalPath);
  VLOG("leave download2");
  return written;
}

}  // namespace velmora

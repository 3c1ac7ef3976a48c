// M_EncodeBase64, M_GetBase64String and M_DecodeBase64: picture files (or
// a fresh capture of a device) as Base64 text and back.
#include "MVCameraInterface.h"

#include "api/base64/base64_codec.h"
#include "api/frame/api_call.h"
#include "api/frame/error_codes.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/transfer/picture_source.h"
#include "api/frame/session_lock.h"

#include <w32/path.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

using mvcam::ApiCall;
using mvcam::Shown;
using mvcam::CMVCameraInterfacePrivate;
namespace err = mvcam::err;

namespace {

// The whole file: 0, or 1300 when it cannot be opened, 1301 when it
// cannot be read to its end.
int ReadWholeFile(const std::wstring& path, std::vector<uint8_t>* bytes) {
  const std::string host = w32::ToHostPath(std::wstring_view(path));
  // A folder opens on the host but is no file to read, as on Windows.
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return err::kBase64FileNotOpened;
  std::ifstream in(host, std::ios::binary);
  if (!in) return err::kBase64FileNotOpened;
  bytes->clear();
  char chunk[65536];
  // The last read usually comes up short and fails, yet its bytes count: a file of 100000 bytes
  // gives 65536, then 34464, then nothing, which ends the loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    bytes->insert(bytes->end(), chunk, chunk + in.gcount());
  // Reaching the end also sets failure flags, so only bad() tells a real read error from a normal
  // end.
  if (in.bad()) return err::kBase64FileNotRead;
  return err::kOk;
}

// Encodes into a new string and puts it into the session as the last step. A failure before that
// leaves both the earlier text and the caller's length as they were.
int EncodeSource(CMVCameraInterfacePrivate& session, const wchar_t* source, int* length) {
  std::wstring path;
  int code = mvcam::ResolvePictureSource(session, source, L"Base64Tmp", &path);
  if (code != err::kOk) return code;
  std::vector<uint8_t> bytes;
  code = ReadWholeFile(path, &bytes);
  if (code != err::kOk) return code;
  auto text = std::make_unique<std::string>(mvcam::EncodeBase64(bytes.data(), bytes.size()));
  // The length is optional; it counts the characters of the text without a terminator.
  if (length) *length = static_cast<int>(text->size());
  session.Base64Text() = std::move(text);
  return err::kOk;
}

// Decodes before opening the file, which is then created or emptied. A result of no bytes still
// leaves an empty file and counts as success.
int DecodeToFile(const char* text, const wchar_t* path) {
  std::vector<uint8_t> bytes = mvcam::DecodeBase64(text);
  std::ofstream out(w32::ToHostPath(std::wstring_view(path)), std::ios::binary | std::ios::trunc);
  if (!out) return err::kBase64FileNotCreated;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the stream is tested only afterwards; a write that
  // fails late is reported too.
  out.close();
  return out ? err::kOk : err::kBase64FileNotCreated;
}

}  // namespace

// First half of a two-call exchange: this call keeps the text in the session and reports its
// length, and M_GetBase64String then copies it out into a buffer of the caller's.
int WINAPI M_EncodeBase64(const wchar_t* source, int* length) {
  const mvcam::SessionLock lock;
  ApiCall call("M_EncodeBase64", L"准备对文件 %ls执行Base64编码", Shown(source));
  if (!mvcam::UsablePath(source)) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  return call.Finish(EncodeSource(*session, source, length), L"Base64编码成功", L"Base64编码失败");
}

// Hands out the text of the last successful encode without reading the source again. The lock
// keeps another locked call from replacing the text during the copy.
int WINAPI M_GetBase64String(char* buffer, int size) {
  const mvcam::SessionLock lock;
  ApiCall call("M_GetBase64String", L"准备获取Base64编码");
  if (!buffer) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  int code = mvcam::CopyBase64Text(session->Base64Text().get(), buffer, size);
  // A bad argument found during the copy is reported the same way as the null buffer above.
  if (code == err::kBadArgument) return call.BadArgument();
  return call.Finish(code, L"获取Base64编码成功", L"获取Base64编码失败");
}

int WINAPI M_DecodeBase64(const char* text, wchar_t* path) {
  const mvcam::SessionLock lock;
  ApiCall call("M_DecodeBase64", L"准备执行Base64解码");
  if (!text || !mvcam::UsablePath(path)) return call.BadArgument();
  // The session is only required to exist; decoding takes nothing from it.
  if (!mvcam::CurrentSession()) return call.NoSession();
  return call.Finish(DecodeToFile(text, path), L"Base64解码成功", L"Base64解码失败");
}

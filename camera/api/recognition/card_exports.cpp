// The ID card and card reader exports: the camera library passes cards
// through to the outside card libraries in its folder.
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/frame/error_codes.h"
#include "api/frame/last_error.h"
#include "api/frame/library_log.h"
#include "api/frame/wide_format.h"
#include "api/recognition/recognition_bridges.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/frame/session_lock.h"

#include <w32/unicode.h>

using mvcam::ApiCall;

// Callers size their buffers by the shipped header and pass no length, so the build must stop when
// the two numbers differ.
static_assert(mvcam::kCardValueCapacity == MVCAM_CARD_VALUE_CAPACITY, "the shipped header tells the real room");
using mvcam::CMVCameraInterfacePrivate;

// Needs all thirteen outputs and the photo path: one null pointer refuses the call before the
// session is looked up or a reader is used.
int WINAPI M_ReadIDCard(wchar_t* name, wchar_t* sex, wchar_t* nation, wchar_t* birth, wchar_t* address,
                        wchar_t* idNumber, wchar_t* authority, wchar_t* validFrom, wchar_t* validTo, wchar_t* field10,
                        wchar_t* field11, wchar_t* field12, wchar_t* field13, const wchar_t* photoPath) {
  const mvcam::SessionLock lock;
  // A null path is logged as empty text, since the start line is written before the arguments are
  // checked and %ls needs a string.
  ApiCall call("M_ReadIDCard", L"准备读取二代证，并将头像保存在 %ls", photoPath ? photoPath : L"");
  // ReadIdCard receives the outputs by position, so this order has to stay that of the parameters.
  wchar_t* const fields[mvcam::kIdCardFieldCount] = {name,     sex,       nation,   birth,   address,
                                                     idNumber, authority, validFrom, validTo, field10,
                                                     field11,  field12,   field13};
  for (wchar_t* f : fields)
    if (!f) return call.BadArgument();
  if (!photoPath) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  // This export works through idCardReader; the other card exports in this group go through
  // cardReader.
  mvcam::RecognitionBridges& b = session->Recognition();
  return call.Finish(mvcam::ReadIdCard(b.idCardReader, b.folder, fields, photoPath), L"读取二代证成功",
                     L"读取二代证失败");
}

// Hands back only success or failure. Single values are asked for through M_GetIDCardValue, which
// goes to the same cardReader.
int WINAPI M_ReadIDCardInfo() {
  const mvcam::SessionLock lock;
  ApiCall call("M_ReadIDCardInfo", L"准备读取二代证信息");
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  mvcam::RecognitionBridges& b = session->Recognition();
  return call.Finish(mvcam::CardReadIdCardInfo(b.cardReader, b.folder), L"读取二代证信息成功", L"读取二代证信息失败");
}

// Logs no start text.
int WINAPI M_GetIDCardValue(const char* key, wchar_t* value) {
  const mvcam::SessionLock lock;
  const char* function = "M_GetIDCardValue";
  // Does by hand what ApiCall does elsewhere: logs the text, records it with its code as the last
  // error, and gives the 0 that the export returns.
  auto fail = [&](int code, const std::wstring& text) {
    mvcam::LogApiStep(function, text.c_str());
    mvcam::SetErrorMsg(code, text.c_str());
    return 0;
  };
  // The arguments are checked before the session, so a null key without a session reports the bad
  // argument.
  if (!key || !value) return fail(mvcam::err::kBadArgument, mvcam::kBadArgumentText);
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return fail(mvcam::err::kNoSession, mvcam::kNoSessionText);
  // Takes no folder, unlike the other calls on cardReader. The value pointer comes without a
  // length, so its room has to be agreed beforehand.
  int code = mvcam::CardGetIdCardValue(session->Recognition().cardReader, key, value);
  if (code != mvcam::err::kOk) {
    // The key is 8-bit text in the ANSI code page.
    std::wstring wideKey = w32::Utf8ToWide(key);
    // The failure text names the key, so a caller who asks for several values can tell from the
    // last error which one was missing.
    return fail(code, mvcam::FormatWide(L"获取二代证Key(%ls)失败", wideKey.c_str()));
  }
  mvcam::LogApiStep(function, L"获取二代证信息成功");
  return 1;
}

// The argument is handed to CardNomira as it came; the start text does not show it.
int WINAPI M_Nomira(int argument) {
  const mvcam::SessionLock lock;
  ApiCall call("M_Nomira", L"准备读卡");
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  mvcam::RecognitionBridges& b = session->Recognition();
  return call.Finish(mvcam::CardNomira(b.cardReader, b.folder, argument), L"读卡成功", L"读卡失败");
}

// Only the buffer is checked here. Whether kind is acceptable is left to CardGetContent, whose
// code Finish turns into the export's result.
int WINAPI M_GetCardContent(int kind, wchar_t* buffer) {
  const mvcam::SessionLock lock;
  ApiCall call("M_GetCardContent", L"准备获取卡信息");
  if (!buffer) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  mvcam::RecognitionBridges& b = session->Recognition();
  return call.Finish(mvcam::CardGetContent(b.cardReader, b.folder, kind, buffer), L"获取卡信息成功", L"获取卡信息失败");
}

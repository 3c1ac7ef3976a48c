/*
 * Logs the steps of one export call and turns its inner code into the 1 or 0 the export returns.
 * All failures end in Fail, which also records the last error; a success leaves the last error as
 * it was.
 */
#include "api/frame/api_call.h"

#include "api/frame/error_codes.h"
#include "api/frame/last_error.h"
#include "api/frame/library_log.h"
#include "api/frame/wide_format.h"

#include <w32/unicode.h>

#include <cstdarg>
#include <string>

namespace mvcam {

// Only the pointer to the name is kept, so it has to outlive the object, as a string literal does.
ApiCall::ApiCall(const char* function, const wchar_t* startFormat, ...) : function_(function) {
  va_list args;
  va_start(args, startFormat);
  std::wstring text = FormatWideV(startFormat, args);
  va_end(args);
  LogApiStep(function_, text.c_str());
}

void ApiCall::Log(const wchar_t* text) const { LogApiStep(function_, text); }

void ApiCall::LogFormat(const wchar_t* format, ...) const {
  va_list args;
  va_start(args, format);
  std::wstring text = FormatWideV(format, args);
  va_end(args);
  LogApiStep(function_, text.c_str());
}

int ApiCall::Fail(int code, const wchar_t* text) const {
  Log(text);
  SetErrorMsg(code, text);
  return 0;
}

// Null is tested first, so IsValidWide always gets a real string.
bool UsablePath(const wchar_t* path) { return path && w32::IsValidWide(path); }

int ApiCall::NoSession() const { return Fail(err::kNoSession, kNoSessionText); }

int ApiCall::BadArgument() const { return Fail(err::kBadArgument, kBadArgumentText); }

int ApiCall::Finish(int code, const wchar_t* success, const wchar_t* failure) const {
  if (code != err::kOk) return Fail(code, failure);
  Log(success);
  return 1;
}

}  // namespace mvcam

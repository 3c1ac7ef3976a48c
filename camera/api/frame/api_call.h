// The frame every M_ export runs in: the start text goes to the library
// log under the export's name; a failure logs its text, records the code
// with that text as the last error and answers 0; success logs its text and
// answers 1.
//
//   ApiCall call("M_SetColorMode", L"准备对设备 %d 设置颜色模式 %d", device, mode);
//   if (!session) return call.NoSession();
//   return call.Finish(session->SetColorMode(device, mode), L"设置颜色模式成功", L"设置颜色模式失败");
#pragma once

namespace mvcam {

// What a start text shows for a string the caller left out.
inline const wchar_t* Shown(const wchar_t* text) { return text ? text : L"(null)"; }

// A path a file can be named by: given, and made of Unicode characters only.
// A lone surrogate (or a value beyond U+10FFFF) would be written out as
// another character and so name another file.
bool UsablePath(const wchar_t* path);

class ApiCall {
 public:
  // Logs the start text formatted with the arguments (wide strings: %ls).
  ApiCall(const char* function, const wchar_t* startFormat, ...);
  ApiCall(const ApiCall&) = delete;
  ApiCall& operator=(const ApiCall&) = delete;

  const char* function() const { return function_; }

  void Log(const wchar_t* text) const;
  void LogFormat(const wchar_t* format, ...) const;

  // Logs `text`, records `code` with it, answers 0.
  int Fail(int code, const wchar_t* text) const;
  // "设备未初始化" with -3, "传入的参数非法" with -4.
  int NoSession() const;
  int BadArgument() const;
  // 0 logs `success` and answers 1; any other code fails with `failure`.
  int Finish(int code, const wchar_t* success, const wchar_t* failure) const;

 private:
  const char* function_;
};

}  // namespace mvcam

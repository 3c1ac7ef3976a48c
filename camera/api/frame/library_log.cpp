/*
 * Keeps one process-wide logger and turns the exports' step texts into its lines. A wide text is
 * converted to code page 936, joined to the function name by a full-width colon and pushed at
 * debug level; the formatting variant builds its text first and then takes the same path. Both ask
 * whether the logger accepts debug lines before they format or convert anything. TMP is read anew
 * at each start.
 */
#include "api/frame/library_log.h"

#include "StringAndFilePro.h"
#include "api/frame/wide_format.h"

#include <w32/env.h>
#include <w32/text.h>
#include <w32/unicode.h>

#include <cstdarg>

namespace mvcam {

namespace {

constexpr UINT kAnsiCodePage = 936;
// The kit's folder slot holds 259 bytes and a terminator.
constexpr size_t kFolderBytes = 259;
constexpr size_t kLongestStepText = 2047;
// U+FF1A FULLWIDTH COLON in the ANSI code page.
constexpr char kFullWidthColon[] = "\xA3\xBA";

// Cuts UTF-8 text to at most `bytes` bytes without splitting a character.
std::string CutUtf8(std::string text, size_t bytes) {
  if (text.size() <= bytes) return text;
  // text[end] is the first byte to drop. If it continues a character, the cut moves back to that
  // character's lead byte: with a limit of 259 and a three-byte character at 258 to 260, 258 bytes
  // remain.
  size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

}  // namespace

w32::DailyLog& LibraryLog() {
  static w32::DailyLog log;
  return log;
}

std::wstring LibraryLogFolder() {
  std::wstring tmp = w32::GetEnvironmentValue(L"TMP").value_or(L"");
  std::wstring folder = tmp + L"\\MVCameraInerface";
  return CStringAndFilePro::CheckPath(folder.c_str()) ? folder : tmp;
}

void StartLibraryLog() {
  w32::DailyLog& log = LibraryLog();
  log.SetFolder(CutUtf8(w32::WideToUtf8(LibraryLogFolder()), kFolderBytes));
  log.SetFilePrefix("MVCameraInterface");
  log.SetLevel(w32::DailyLog::kTrace);
  log.Start();
}

bool StopLibraryLog() { return LibraryLog().Stop(); }

void LogApiStep(const char* function, const wchar_t* text) {
  w32::DailyLog& log = LibraryLog();
  if (!log.Accepts(w32::DailyLog::kDebug)) return;
  std::string ansi = text ? w32::WideToMultiByte(text, kAnsiCodePage) : std::string();
  // An oversized text is dropped whole, so a two-byte character is never cut in half.
  if (ansi.size() > kLongestStepText) ansi.clear();
  std::string line = function ? function : "";
  line += kFullWidthColon;
  line += ansi;
  log.Push(w32::DailyLog::kDebug, line, ".\\MVCameraInterface.cpp", 36);
}

void LogApiStepFormat(const char* function, const wchar_t* format, ...) {
  if (!LibraryLog().Accepts(w32::DailyLog::kDebug)) return;
  va_list args;
  va_start(args, format);
  std::wstring text = FormatWideV(format, args);
  va_end(args);
  LogApiStep(function, text.c_str());
}

}  // namespace mvcam

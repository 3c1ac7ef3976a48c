// Log writers of the platform layer.
//
// DailyLog: a logger with a level, a queue and a writer thread of its own;
//   lines from any thread are queued without blocking and written, in the
//   order they were pushed, to one file per local day:
//     <folder>/<prefix>_<yyyymmdd>.log
//   Each line reads
//     2024-03-15 09:05:07.250 DEBUG [12345] text (.\source.cpp:36)
//   (local time of the push, level name, thread id, the text as given,
//   the origin when one was given) and ends with a line feed.
//
// DatedLog: the small writer that opens, appends one line and closes for
//   every call:
//     C:\datelog\<prefix>_<yyyymmdd>.log
//     [09:05:07]  [Source:ctrl][line:02160]enter VM_EndScan<CR><LF>
#pragma once

#include <w32/types.h>

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace w32 {

// Reads the local time; tests give a fixed one.
using LocalClock = std::function<SYSTEMTIME()>;

class W32API DailyLog {
 public:
  // Levels; a line is written when its level is at least the logger's.
  enum Level : int {
    kTrace = 0,
    kDebug = 1,
    kInfo = 2,
    kWarn = 3,
    kError = 4,
    kAlarm = 5,
    kFatal = 6,
  };

  DailyLog();
  ~DailyLog();  // stops (drains and joins) a running logger
  DailyLog(const DailyLog&) = delete;
  DailyLog& operator=(const DailyLog&) = delete;

  // The folder (a Windows path such as "Z:\tmp\MVCameraInerface" or a host
  // path; 8-bit paths are UTF-8) and file name prefix take effect at the next
  // Start; the level at once.
  void SetFolder(std::string_view path);
  void SetFolder(std::wstring_view path);
  void SetFilePrefix(std::string_view prefix);
  void SetLevel(int level);
  int level() const;
  void SetClock(LocalClock clock);

  // Creates the folder (with its parents) and starts the writer thread.
  // False when the logger is already running or the thread cannot start. A
  // folder that cannot be made does not stop the start: its lines are lost
  // until the folder can be written.
  bool Start();
  // Writes every queued line, ends the writer thread and waits for it.
  // Returns whether the logger was running.
  bool Stop();
  bool IsRunning() const;

  // Whether a line of `level` would be queued now (running and at or above
  // the logger's level).
  bool Accepts(int level) const;
  // Queues one line (8-bit text as given, no line end). False when the line
  // is not accepted. `file` and `line` name the line's origin when `file`
  // is not empty.
  bool Push(int level, std::string_view text, std::string_view file = {}, int line = 0);
  bool PushFormat(int level, const char* file, int line, const char* format, ...)
      __attribute__((format(printf, 5, 6)));

  // Host path of the file that lines of local day `day` go to.
  std::string FilePathFor(const SYSTEMTIME& day) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class W32API DatedLog {
 public:
  // `prefix` names the deliverable's files ("VelmoraScanner"). When
  // `createsFolder` is false and the folder is missing, lines are lost.
  explicit DatedLog(std::string prefix, bool createsFolder = false,
                    std::string folder = "C:\\datelog");

  void SetClock(LocalClock clock);

  // Appends one line: the time, "[Source:<source>]", "[line:<line>]", the
  // formatted message and CR LF. Never reports a failure.
  void Write(const char* source, int line, const char* format, ...) const
      __attribute__((format(printf, 4, 5)));
  void WriteV(const char* source, int line, const char* format, va_list args) const;
  // As WriteV, for a format written in UTF-8 (a library's own texts): the
  // format goes to the file in the ANSI code page (GBK), as the log's other
  // writers write; what the arguments carry is written unchanged.
  void WriteUtf8V(const char* source, int line, const char* format, va_list args) const;

  // Deletes this prefix's files of the month before the current one
  // (days 01 to 31). Missing files and failed deletions are passed over.
  void PurgePreviousMonth() const;

  // Host path of the file for local day `day`.
  std::string FilePathFor(const SYSTEMTIME& day) const;

  // The text of one line, line end included.
  static std::string FormatLine(const SYSTEMTIME& time, const char* source, int line,
                                std::string_view message);

 private:
  SYSTEMTIME Now() const;

  std::string prefix_;
  bool createsFolder_;
  std::string folder_;
  LocalClock clock_;
};

}  // namespace w32

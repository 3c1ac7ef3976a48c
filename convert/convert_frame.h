// What every export of the converter does before and around its work: the
// library-wide lock, the per-call set-up of Qt's plug-in list, the
// base-library context for the call, and the conversion of the exports'
// 8-bit path arguments (UTF-8) into host paths.
#pragma once

#include <functional>
#include <mutex>
#include <string>

// Taken by every export for its whole call: the context, Qt's plug-in list
// and the log are process-wide, so calls run one after the other.
std::mutex& ConverterLock();

// Runs `job` on the library's own converter thread and gives its result.
// Qt takes the first thread that uses it as its main thread and ties its
// image thread pool to it; a caller's thread that ends while another still
// converts would take that state with it. One long-lived thread, joined
// when the library is unloaded, keeps it alive for every caller.
bool RunOnConverterThread(const std::function<bool()>& job);

// Logs the library's folder, points Qt's plug-in search at it and at Qt's
// installed plug-in folder (never the current folder), and logs the list.
void InitConverterEnvironment();

// The base-library context of one export call, destroyed on every return.
class ConverterContext {
 public:
  ConverterContext();
  ~ConverterContext();
  ConverterContext(const ConverterContext&) = delete;
  ConverterContext& operator=(const ConverterContext&) = delete;
};

// Host path of an export's path argument (Windows or POSIX form, UTF-8);
// empty for a null or empty argument.
std::string HostPathOfArgument(const char* path);

// The suffix after the last '.' of the path's file name ("" when none), as
// Qt's QFileInfo::suffix gives it.
std::string FileSuffix(const std::string& path);

// ASCII letters lowered, other bytes kept (UTF-8 stays intact).
std::string LowerAscii(std::string text);

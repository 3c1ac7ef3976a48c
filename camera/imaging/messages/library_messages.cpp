/*
 * Diverts library diagnostics into the capture trace. Loading the library runs
 * RouteLibraryMessages, which installs the error callback and quiets the libraries' own logs.
 * While at least one Begin/End scope is open, stderr and std::cerr are replaced by writers that
 * both feed WriteToTrace, where text collects in one shared buffer until a newline completes it.
 * The first Begin makes the swap and the last End undoes it, so calls must pair up.
 */
#include "imaging/messages/library_messages.h"

#include "capture/trace/trace_log.h"

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <zbar.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <mutex>
#include <string>

namespace mvcam {

namespace {

int TraceImageLibraryError(int status, const char* function, const char* message, const char* file, int line,
                           void*) {
  WriteTraceLog("OpenCV error %d in %s (%s:%d): %s", status, function ? function : "?", file ? file : "?", line,
                message ? message : "");
  return 0;
}

// Whole lines of what was written to the swapped stream go to the trace.
struct TraceStream {
  std::mutex lock;
  std::string pending;
};

TraceStream& Pending() {
  static TraceStream* stream = new TraceStream;  // outlives late writers
  return *stream;
}

// Logs each finished line and keeps the unfinished tail for the next write, unless `all` is set.
// With "ab\n\ncd", "ab" is logged, the blank line is dropped and "cd" stays pending.
void TraceLines(std::string& text, bool all) {
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    if (end > start) WriteTraceLog("%.*s", int(end - start), text.data() + start);
  text.erase(0, start);
  if (all && !text.empty()) {
    WriteTraceLog("%s", text.c_str());
    text.clear();
  }
}

ssize_t WriteToTrace(void*, const char* data, size_t size) {
  TraceStream& s = Pending();
  std::lock_guard<std::mutex> lock(s.lock);
  s.pending.append(data, size);
  TraceLines(s.pending, false);
  return static_cast<ssize_t>(size);
}

int CloseTrace(void*) {
  TraceStream& s = Pending();
  std::lock_guard<std::mutex> lock(s.lock);
  TraceLines(s.pending, true);
  return 0;
}

// The C++ error stream's lines, the same way (the image library's codecs
// write their failures there directly).
class TraceBuffer : public std::streambuf {
 protected:
  int overflow(int c) override {
    // End-of-file carries no character, so nothing is written, and not_eof turns it into a value
    // that means success.
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = static_cast<char>(c);
    WriteToTrace(nullptr, &ch, 1);
    return c;
  }
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    WriteToTrace(nullptr, data, static_cast<size_t>(size));
    return size;
  }
};

struct Swap {
  std::mutex lock;
  int users = 0;
  FILE* saved = nullptr;
  FILE* trace = nullptr;
  std::streambuf* savedBuffer = nullptr;
  TraceBuffer buffer;
};

Swap& TheSwap() {
  static Swap* swap = new Swap;
  return *swap;
}

}  // namespace

void RouteLibraryMessages() {
  static std::once_flag once;
  std::call_once(once, [] {
    cv::redirectError(TraceImageLibraryError);
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    zbar::zbar_set_verbosity(0);
  });
}

void BeginStandardErrorToTrace() {
  Swap& s = TheSwap();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.users++ > 0) return;
  // The stream is created once and reused by later scopes, since End never closes it.
  if (!s.trace) {
    cookie_io_functions_t io{};
    io.write = WriteToTrace;
    io.close = CloseTrace;
    s.trace = fopencookie(nullptr, "w", io);
    if (s.trace) setvbuf(s.trace, nullptr, _IOLBF, 0);
  }
  std::cerr.flush();
  s.savedBuffer = std::cerr.rdbuf(&s.buffer);
  // Without a trace stream only std::cerr is diverted; `saved` stays null, which tells End to
  // leave stderr alone.
  if (!s.trace) return;
  // Text already buffered must reach the old stream before the pointer changes.
  fflush(stderr);
  s.saved = stderr;
  stderr = s.trace;
}

void EndStandardErrorToTrace() {
  Swap& s = TheSwap();
  std::lock_guard<std::mutex> lock(s.lock);
  if (--s.users > 0) return;
  if (s.savedBuffer) std::cerr.rdbuf(s.savedBuffer);
  s.savedBuffer = nullptr;
  if (!s.saved) return;
  // Pushes out what stdio still buffers; a line without its newline then waits in the pending
  // text.
  fflush(s.trace);
  stderr = s.saved;
  s.saved = nullptr;
}

namespace {
// The library routes the messages as soon as it is loaded.
const bool kRouted = (RouteLibraryMessages(), true);
}  // namespace

}  // namespace mvcam

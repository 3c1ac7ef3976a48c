// The daily-log kit: a level filter, a queue and a writer thread that rolls
// to a new file when the local date changes.
#include "log/log_files.h"

#include <w32/log.h>
#include <w32/path.h>
#include <w32/sync.h>
#include <w32/unicode.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace w32 {

namespace {

// Beyond this many waiting lines new lines are counted and dropped, so a
// stuck disk cannot eat the memory of the process.
constexpr size_t kMaxQueued = 200000;

// Maps 0 to TRACE up to 6 to FATAL; a number outside that range gives LOG instead of reading past
// the table.
const char* LevelName(int level) {
  static const char* const kNames[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "ALARM", "FATAL"};
  return level >= 0 && level <= 6 ? kNames[level] : "LOG";
}

// One line as its caller pushed it. The time and thread id are taken at the push, so a slow writer
// does not distort them.
struct Entry {
  SYSTEMTIME time;
  int level;
  DWORD tid;
  std::string text;
  std::string file;
  int line;
};

// Builds a line such as "2024-03-15 09:05:07.025 ERROR [123] code -3". An empty file name leaves
// out the "(file:line)" tail. The remainders cap the digits of each date field, so the head fits
// its buffer; the text, of any length, is appended outside it.
std::string FormatEntry(const Entry& e) {
  char head[96];
  snprintf(head, sizeof head, "%04u-%02u-%02u %02u:%02u:%02u.%03u %s [%u] ", e.time.wYear % 10000u,
           e.time.wMonth % 100u, e.time.wDay % 100u, e.time.wHour % 100u, e.time.wMinute % 100u,
           e.time.wSecond % 100u, e.time.wMilliseconds % 1000u, LevelName(e.level), e.tid);
  std::string out = head;
  out += e.text;
  if (!e.file.empty()) {
    out += " (";
    out += e.file;
    out += ":";
    out += std::to_string(e.line);
    out += ")";
  }
  out += "\n";
  return out;
}

bool SameDay(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

}  // namespace

struct DailyLog::Impl {
  // Guarded by mutex.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Entry> queue;
  size_t dropped = 0;
  // True from a successful Start until Stop has joined the writer.
  bool running = false;
  // True while Stop waits for the writer; Push already refuses lines then, so the queue can only
  // shrink.
  bool stopping = false;
  std::string folder = ".";  // host path
  std::string prefix = "log";
  LocalClock clock;

  std::atomic<int> level{kTrace};
  std::thread writer;

  // Writer thread only.
  FILE* file = nullptr;
  SYSTEMTIME fileDay{};
  // Copies made by Start before the thread exists. The writer can read them without the mutex, and
  // a changed folder or prefix counts from the next Start.
  std::string activeFolder, activePrefix;

  std::string PathFor(const std::string& dir, const std::string& pre, const SYSTEMTIME& day) const {
    return dir + "/" + pre + "_" + logfiles::DayStamp(day) + ".log";
  }

  void WriteEntry(const Entry& e) {
    // The entry's own day picks the file, not the day of writing. Any difference counts, so a
    // clock set back also switches, and append mode keeps what that file already holds.
    if (file && !SameDay(fileDay, e.time)) {
      fclose(file);
      file = nullptr;
    }
    if (!file) {
      // The folder may have been removed or made writable since the start.
      if (!logfiles::FolderExists(activeFolder)) logfiles::MakeFolders(activeFolder);
      file = fopen(PathFor(activeFolder, activePrefix, e.time).c_str(), "ab");
      if (!file) return;  // lost; the next line tries again
      fileDay = e.time;
    }
    std::string text = FormatEntry(e);
    fwrite(text.data(), 1, text.size(), file);
  }

  void Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      // The condition is tested under the mutex, so a push or stop made while a batch was being
      // written is seen without a new notification.
      wake.wait(lock, [&] { return !queue.empty() || dropped > 0 || stopping; });
      // Stopping alone does not end the loop: waiting lines and an unreported drop count get one
      // more round first.
      if (queue.empty() && dropped == 0 && stopping) break;
      std::deque<Entry> batch;
      // Takes the whole queue in one step, so the disk work below runs unlocked and callers of
      // Push do not wait for it.
      batch.swap(queue);
      size_t lost = dropped;
      dropped = 0;
      SYSTEMTIME now = clock ? clock() : logfiles::LocalNow();
      lock.unlock();
      for (const Entry& e : batch) WriteEntry(e);
      if (lost > 0) {
        // The note follows the batch because the drops happened while those lines filled the
        // queue.
        WriteEntry(Entry{now, kWarn, GetCurrentThreadId(),
                         std::to_string(lost) + " log lines dropped: queue full", {}, 0});
      }
      if (file) fflush(file);
      lock.lock();
    }
    if (file) fclose(file);
    file = nullptr;
  }
};

DailyLog::DailyLog() : impl_(new Impl()) {}

// Stop joins the writer; destroying a std::thread that is still joinable would end the process.
DailyLog::~DailyLog() { Stop(); }

void DailyLog::SetFolder(std::string_view path) {
  std::string host = ToHostPath(path);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->folder = host.empty() ? "." : host;
}

void DailyLog::SetFolder(std::wstring_view path) { SetFolder(WideToUtf8(path)); }

void DailyLog::SetFilePrefix(std::string_view prefix) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->prefix = prefix.empty() ? "log" : std::string(prefix);
}

void DailyLog::SetLevel(int level) { impl_->level = level; }

int DailyLog::level() const { return impl_->level; }

void DailyLog::SetClock(LocalClock clock) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->clock = std::move(clock);
}

bool DailyLog::Start() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // A second thread must not be assigned over a joinable one, which would also end the process.
  if (impl_->running) return false;
  // The result is not checked, since WriteEntry tries to make the folder again before it opens a
  // file.
  logfiles::MakeFolders(impl_->folder);
  impl_->activeFolder = impl_->folder;
  impl_->activePrefix = impl_->prefix;
  impl_->stopping = false;
  try {
    impl_->writer = std::thread([impl = impl_.get()] { impl->Run(); });
  } catch (const std::system_error&) {
    return false;
  }
  impl_->running = true;
  return true;
}

bool DailyLog::Stop() {
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Only one caller gets to join; a second one returns false at once, without waiting for the
    // lines to be written.
    if (!impl_->running || impl_->stopping) return false;
    impl_->stopping = true;
  }
  impl_->wake.notify_all();
  // Joined without the mutex, because Run needs it to fetch the last batch and to leave its loop.
  impl_->writer.join();
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->running = false;
  impl_->stopping = false;
  return true;
}

bool DailyLog::IsRunning() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->running && !impl_->stopping;
}

// The level is compared first, so a filtered line costs no lock.
bool DailyLog::Accepts(int level) const { return level >= impl_->level && IsRunning(); }

bool DailyLog::Push(int level, std::string_view text, std::string_view file, int line) {
  if (level < impl_->level) return false;
  Entry e{{}, level, GetCurrentThreadId(), std::string(text), std::string(file), line};
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (!impl_->running || impl_->stopping) return false;
    // Stamped under the mutex, so queue order is also the order of the clock calls. A custom clock
    // must not call back into this log, as the mutex is not recursive.
    e.time = impl_->clock ? impl_->clock() : logfiles::LocalNow();
    // A batch being written has left the queue, so this many lines can wait in addition to it.
    if (impl_->queue.size() >= kMaxQueued) {
      ++impl_->dropped;
      return false;
    }
    impl_->queue.push_back(std::move(e));
  }
  impl_->wake.notify_one();
  return true;
}

bool DailyLog::PushFormat(int level, const char* file, int line, const char* format, ...) {
  // Checked before formatting to save that work for refused lines. Push checks again, since the
  // log may stop in between.
  if (!format || !Accepts(level)) return false;
  va_list args;
  va_start(args, format);
  std::string text = logfiles::FormatV(format, args);
  va_end(args);
  return Push(level, text, file ? file : "", line);
}

std::string DailyLog::FilePathFor(const SYSTEMTIME& day) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->PathFor(impl_->folder, impl_->prefix, day);
}

}  // namespace w32

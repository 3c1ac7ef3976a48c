#include "convert_frame.h"

#include <w32/module.h>
#include <w32/path.h>

#include <condition_variable>
#include <filesystem>
#include <thread>
#include <system_error>

#include "base/cca_context.h"
#include "convert_log.h"
#include "convert_qt.h"

std::mutex& ConverterLock() {
  static std::mutex lock;
  return lock;
}

namespace {

// One thread that runs the export jobs one at a time. It lives as long as
// the process: it is Qt's main thread, and Qt (whose image plug-ins are
// never unloaded) outlives any unloading of this library, which is
// therefore linked not to unload either.
class ConverterThread {
 public:
  ConverterThread() { std::thread([this] { Loop(); }).detach(); }

  bool Run(const std::function<bool()>& job) {
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &job;
    finished_ = false;
    wake_.notify_all();
    done_.wait(lock, [this] { return finished_; });
    return result_;
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return job_ != nullptr; });
      const std::function<bool()>* job = job_;
      job_ = nullptr;
      lock.unlock();
      const bool result = (*job)();
      lock.lock();
      result_ = result;
      finished_ = true;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<bool()>* job_ = nullptr;
  bool finished_ = false, result_ = false;
};

// The canonical host folder of this library, from the platform loader.
std::string LibraryFolder() {
  const std::wstring folder = w32::ModuleFolderOf(reinterpret_cast<const void*>(&LibraryFolder));
  if (folder.empty()) return std::string();
  std::string host = w32::ToHostPath(folder);
  std::error_code ec;
  const std::filesystem::path canonical = std::filesystem::canonical(host, ec);
  if (!ec) host = canonical.string();
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return host;
}

}  // namespace

bool RunOnConverterThread(const std::function<bool()>& job) {
  static ConverterThread* thread = new ConverterThread;  // never ends, see above
  return thread->Run(job);
}

void InitConverterEnvironment() {
  const std::string folder = LibraryFolder();
  LogMessage("DllPath: " + folder);
  for (const std::string& entry : convert_qt::SetPluginPaths(folder)) LogMessage(entry);
}

ConverterContext::ConverterContext() { CCA_Context::Create(); }
ConverterContext::~ConverterContext() { CCA_Context::Destroy(); }

std::string HostPathOfArgument(const char* path) {
  if (!path || !*path) return std::string();
  return w32::ToHostPath(std::string_view(path));
}

std::string FileSuffix(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

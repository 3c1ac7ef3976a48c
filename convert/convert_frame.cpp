#include "convert_frame.h"

#include <w32/module.h>
#include <w32/path.h>

#include <filesystem>
#include <system_error>

#include "base/cca_context.h"
#include "convert_log.h"
#include "convert_qt.h"

std::mutex& ConverterLock() {
  static std::mutex lock;
  return lock;
}

namespace {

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

// ShellExecute "open": the desktop opener started with an argument list.
#include "user/presenter_notice.h"

#include <w32/path.h>
#include <w32/shell.h>
#include <w32/testing/shell.h>
#include <w32/unicode.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <thread>

extern char** environ;

namespace w32 {
namespace user {

namespace {

constexpr INT_PTR kStarted = 42;
// How long the opener may take to say it found nothing to open the file
// with; an opener still running after that has handed the file on.
constexpr auto kOpenerVerdict = std::chrono::seconds(3);

struct Journal {
  std::mutex lock;
  std::vector<testing::LaunchJournalEntry> entries;
};

Journal& TheJournal() {
  static Journal* journal = new Journal();  // lives to process exit
  return *journal;
}

bool IsOpenVerb(LPCWSTR operation) {
  if (!operation || !*operation) return true;
  std::wstring verb(operation);
  for (auto& c : verb) c = static_cast<wchar_t>(std::towlower(c));
  return verb == L"open";
}

std::string OpenerProgram() {
  const char* opener = std::getenv("W32_DESKTOP_OPENER");
  return opener && *opener ? opener : "xdg-open";
}

// xdg-open's exit status as ShellExecute's answer.
INT_PTR FromOpenerStatus(int status) {
  if (!WIFEXITED(status)) return SE_ERR_NOASSOC;
  switch (WEXITSTATUS(status)) {
    case 0: return kStarted;
    case 2: return SE_ERR_FNF;
    default: return SE_ERR_NOASSOC;  // no tool, or the action failed
  }
}

// Starts the opener and waits a little for its verdict; an opener that
// goes on running is reaped later.
INT_PTR Launch(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return SE_ERR_NOASSOC;
  auto deadline = std::chrono::steady_clock::now() + kOpenerVerdict;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return FromOpenerStatus(status);
    if (done < 0 && errno != EINTR) return kStarted;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return kStarted;
}

INT_PTR Open(HWND owner, LPCWSTR operation, LPCWSTR file, std::vector<std::string>* argv) {
  if (!IsOpenVerb(operation) || !file || !*file) return SE_ERR_NOASSOC;
  std::string path = ToHostPath(std::wstring_view(file));
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT ? SE_ERR_FNF : SE_ERR_PNF;
  // A presenter shows the file to the person where they sit.
  if (OfferDocument(owner, file)) {
    *argv = {"presenter", path};
    return kStarted;
  }
  // A name that begins with '-' would read as an option of the opener.
  if (!path.empty() && path[0] == '-') path = "./" + path;
  *argv = {OpenerProgram(), path};
  return Launch(*argv);
}

}  // namespace

}  // namespace user

namespace testing {

std::vector<LaunchJournalEntry> LaunchJournal() {
  auto& j = user::TheJournal();
  std::lock_guard<std::mutex> lock(j.lock);
  return j.entries;
}

void ClearLaunchJournal() {
  auto& j = user::TheJournal();
  std::lock_guard<std::mutex> lock(j.lock);
  j.entries.clear();
}

}  // namespace testing
}  // namespace w32

extern "C" {

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR operation, LPCWSTR file, LPCWSTR, LPCWSTR, INT) {
  std::vector<std::string> argv;
  INT_PTR result = w32::user::Open(owner, operation, file, &argv);
  auto& j = w32::user::TheJournal();
  {
    std::lock_guard<std::mutex> lock(j.lock);
    j.entries.push_back(w32::testing::LaunchJournalEntry{operation ? operation : L"", file ? file : L"",
                                                         argv, result});
  }
  return reinterpret_cast<HINSTANCE>(result);
}

}  // extern "C"

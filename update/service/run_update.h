// One run of the updater. An install journal left by an install that was
// cut short comes first: that install is finished. Otherwise the run is
// chosen by updateFileFlag in VMconfig.xml: 2 a download run (fetch
// UpdateInfo.xml and Update.zip), 1 an install run (check, unpack, back up
// and replace the listed files under a journal, record the version, report
// endFlag), anything else nothing. A run that does work ends by stopping
// its own service.
#pragma once

#include "client_paths.h"
#include "download.h"

#include <functional>
#include <string>

namespace vm_update {

// The points an install passes, in order; `file` is i for the per-file
// steps and 0 otherwise.
enum class InstallStep {
  kUnpacked,        // the package is unpacked; no journal yet
  kJournalWritten,  // no client file touched yet
  kBackupWritten,   // file i's backup copy is written, not yet renamed into place
  kBackedUp,        // file i is backed up and the journal says so
  kCopyWritten,     // file i's new copy is written, not yet renamed into place
  kReplaced,        // file i is replaced and the journal says so
  kFilesDone,       // every file replaced; the version not yet recorded
  kRecorded,        // the installed version recorded; clean-up not yet run
  kEndFlagWritten,  // endFlag written; the journal not yet removed
};

// What a run needs from outside: pauses, the stop of its own service and
// the download limits. Tests pass their own.
struct RunHooks {
  std::function<void(unsigned ms)> sleepMs;
  std::function<void()> stopOwnService;
  update::DownloadLimits limits;
  // Called at each install step; only tests set it (to stop the updater
  // there as a crash would).
  std::function<void(InstallStep step, int file)> reached;
  static RunHooks System();
};

enum class RunOutcome {
  kNoClientFolder,  // the program does not lie at <dir>UpdateService\VM_Update
  kIdle,            // neither flag 1 nor 2: nothing done, service kept
  kDownloaded,      // updateFileFlag now "1"
  kDownloadFailed,  // flags unchanged
  kRefused,         // the package failed its authenticity check: nothing installed
  kUnpackFailed,    // Update.zip could not be opened: nothing installed
  kInstallEnded,    // endFlag written (see endFlag), also for an install finished from its journal
  kBusy,            // another updater held the client folder: nothing done
  kJournalUnreadable,  // an install journal that cannot be read: nothing installed, endFlag "2"
};

struct RunResult {
  RunOutcome outcome = RunOutcome::kIdle;
  int endFlag = 0;  // 1 installed, 2 a file not replaced, 3 a file not backed up
};

// `program` is the program's own Windows path.
RunResult RunUpdate(const std::string& program, const RunHooks& hooks);

RunResult DownloadRun(const ClientPaths& paths, const RunHooks& hooks);
RunResult InstallRun(const ClientPaths& paths, const RunHooks& hooks);
// Finishes the install that the journal of `paths.dir` describes.
RunResult ResumeInstall(const ClientPaths& paths, const RunHooks& hooks);

// Downloads `address` to the Windows path `target`: 0 on success, non-zero
// otherwise (a non-2xx answer, a refused address, a stall).
int DownloadFile(const std::string& target, const std::string& address,
                 const update::DownloadLimits& limits = update::DownloadLimits());

// Deletes UpdateInfo.xml and Update.zip and removes the UpdateFile folder
// (which fails, and is logged, while it still holds files).
void CleanupUpdateFiles(const ClientPaths& paths);

}  // namespace vm_update

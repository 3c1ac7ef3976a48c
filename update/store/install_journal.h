// The install journal: what an install will replace, what it has replaced
// and where each backup is, written before the first client file is
// touched, so that an install cut short (a killed updater, a lost machine)
// is finished by the next start of the updater with its backups, or undone
// by VM_DoFileBack.
//
// <dir>UpdateService\install.journal is UTF-8 text, one record a line,
// fields separated by a tab:
//
//   VM_Update install journal 1      first line
//   version  <version>               the version being installed
//   file     <fileName>  <filePath>  one per listed file, in list order (i = 1..N);
//                                    source UpdateFile\<fileName>, destination
//                                    <filePath>, backup UpdateBackFile\<filePath>
//   begin                            end of the header
//   backup   <i>  original|none      file i backed up (or had nothing to back up)
//   replaced <i>                     file i replaced
//   ended    <r>                     the run ended with endFlag r (2 or 3)
//
// The header up to "begin" is written whole (a temporary renamed into
// place); later records are appended and synced one by one, and a last line
// without its line end (a write cut short) is ignored. An install that
// succeeds ends by writing the installed-version record; the journal is
// then removed. A journal whose version the record already holds, or that
// holds "ended", only needs its last steps (clean-up, endFlag, removal).
#pragma once

#include "below_folder.h"

#include <string>
#include <vector>

namespace update {

// Windows paths below the client folder `dir` (trailing backslash).
std::string JournalPath(const std::string& dir);

struct JournalEntry {
  enum State { kPending, kBackedUp, kReplaced };
  std::string name;  // below UpdateFile
  std::string path;  // below the client folder
  State state = kPending;
  bool original = false;  // a backup of the old file was made
};

struct Journal {
  std::string version;
  std::vector<JournalEntry> files;
  int ended = 0;  // 2 or 3 once a failing run ended it
};

// True when `path` (below the client folder) names one of the updater's
// own files (the journal, the installed-version record, the lock), which
// no package may install.
bool IsUpdaterStatePath(const std::string& path);

// True when a name or path can be written to the journal (no tab, line end
// or NUL).
bool JournalSafe(const std::string& text);

// The journal's text; false when it is not a journal (a last line without
// its line end is ignored).
bool ParseJournal(const std::string& text, Journal* journal);

enum class JournalRead { kNone, kOk, kUnreadable };
JournalRead ReadJournal(const std::string& dir, Journal* journal);
bool JournalExists(const std::string& dir);

// Appends the records of one install.
class JournalWriter {
 public:
  // Writes the header of `journal` (whose entries are all pending).
  bool Begin(const std::string& dir, const Journal& journal);
  // Continues an existing journal.
  bool Reopen(const std::string& dir);
  bool Backup(int index, bool original);
  bool Replaced(int index);
  bool Ended(int result);

 private:
  bool Append(const std::string& line);
  UniqueFd fd_;
};

// Closes the journal: removes it (synced). True when it is gone.
bool RemoveJournal(const std::string& dir);

}  // namespace update

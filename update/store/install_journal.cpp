/*
 * Records the progress of an install as lines of text, so that a later run can tell how far it
 * came. Begin writes the version and the file list in one step; Backup, Replaced and Ended then
 * append one synced line each. ReadJournal replays these lines into a state per file, and a line
 * it does not expect makes the whole journal unreadable. Records name files by their position in
 * the list, counted from 1.
 */
#include "install_journal.h"

#include <w32/path.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace update {
namespace {

constexpr char kHeader[] = "VM_Update install journal 1";

// Gives at least one field, even for an empty line, so f[0] can be used without a check. Empty
// fields are kept: "a", two tabs and "b" give three.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// A decimal 1..count, or 0.
int Index(const std::string& text, size_t count) {
  // Nine digits is the limit because 999999999 still fits an int. Signs and blanks are refused,
  // and 0 can mean failure because positions start at 1.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  int n = std::atoi(text.c_str());
  return n >= 1 && static_cast<size_t>(n) <= count ? n : 0;
}

}  // namespace

// Needs an empty `journal`, since a version already set makes the version line fail. After false
// it may be partly filled and must not be used.
bool ParseJournal(const std::string& text, Journal* journal) {
  // Complete lines only: a last line without its end was cut short.
  std::vector<std::string> lines;
  // "a\nb" gives only the line "a"; the rest has no line end and is dropped.
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (lines.empty() || lines[0] != kHeader) return false;
  size_t at = 1;
  bool begun = false;
  // The list of files, up to "begin". The increment still runs after "begin" is found, so `at`
  // then points to the first progress record.
  for (; at < lines.size() && !begun; ++at) {
    std::vector<std::string> f = Fields(lines[at]);
    if (f[0] == "begin" && f.size() == 1) begun = true;
    else if (f[0] == "version" && f.size() == 2 && journal->version.empty() && JournalSafe(f[1]))
      journal->version = f[1];
    else if (f[0] == "file" && f.size() == 3 && !f[1].empty() && !f[2].empty() &&
             JournalSafe(f[1]) && JournalSafe(f[2]))
      journal->files.push_back({f[1], f[2], JournalEntry::kPending, false});
    else return false;
  }
  // Without "begin" the list may be incomplete, and the positions in later records could not be
  // relied on.
  if (!begun || journal->version.empty()) return false;
  for (; at < lines.size(); ++at) {
    std::vector<std::string> f = Fields(lines[at]);
    if (f[0] == "backup" && f.size() == 3 && (f[2] == "original" || f[2] == "none")) {
      int i = Index(f[1], journal->files.size());
      if (!i) return false;
      JournalEntry& e = journal->files[i - 1];
      // A second backup record does not take a file that is already replaced back to the earlier
      // state.
      if (e.state == JournalEntry::kPending) e.state = JournalEntry::kBackedUp;
      e.original = f[2] == "original";
    } else if (f[0] == "replaced" && f.size() == 2) {
      int i = Index(f[1], journal->files.size());
      // A file can be replaced only after its backup record, and only once; any other order makes
      // the journal unreadable.
      if (!i || journal->files[i - 1].state != JournalEntry::kBackedUp) return false;
      journal->files[i - 1].state = JournalEntry::kReplaced;
    } else if (f[0] == "ended" && f.size() == 2 && (f[1] == "2" || f[1] == "3")) {
      journal->ended = f[1][0] - '0';
    } else {
      return false;
    }
  }
  return true;
}

// `dir` must end with a separator, as the rest is simply appended.
std::string JournalPath(const std::string& dir) { return dir + "UpdateService\\install.journal"; }

bool IsUpdaterStatePath(const std::string& path) {
  // Starts with one empty part, so back() is valid for the first character.
  // "UpdateService/.\Install.LOCK" is lowered and split, loses its "." and matches.
  std::vector<std::string> parts(1);
  for (char c : path) {
    if (c == '/' || c == '\\') parts.emplace_back();
    else parts.back() += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  std::vector<std::string> kept;
  for (const std::string& part : parts)
    if (!part.empty() && part != ".") kept.push_back(part);
  if (kept.size() != 2 || kept[0] != "updateservice") return false;
  return kept[1] == "install.journal" || kept[1] == "installed.vm" || kept[1] == "install.lock";
}

bool JournalSafe(const std::string& text) {
  // The explicit length brings the NUL into the set; without it the string would end before it. A
  // tab or a line end in a name would split the record.
  return text.find_first_of(std::string("\t\r\n\0", 4)) == std::string::npos;
}

JournalRead ReadJournal(const std::string& dir, Journal* journal) {
  // Checked separately, so that a journal that exists but cannot be opened is not taken for no
  // journal.
  if (!JournalExists(dir)) return JournalRead::kNone;
  std::ifstream in(w32::ToHostPath(JournalPath(dir)), std::ios::binary);
  if (!in) return JournalRead::kUnreadable;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return JournalRead::kUnreadable;
  *journal = Journal();
  return ParseJournal(text, journal) ? JournalRead::kOk : JournalRead::kUnreadable;
}

bool JournalExists(const std::string& dir) {
  struct stat st;
  return lstat(w32::ToHostPath(JournalPath(dir)).c_str(), &st) == 0;
}

bool JournalWriter::Begin(const std::string& dir, const Journal& journal) {
  if (!JournalSafe(journal.version)) return false;
  std::string text = std::string(kHeader) + "\nversion\t" + journal.version + "\n";
  for (const JournalEntry& e : journal.files) {
    if (!JournalSafe(e.name) || !JournalSafe(e.path)) return false;
    text += "file\t" + e.name + "\t" + e.path + "\n";
  }
  text += "begin\n";
  // The list appears under its final name complete or not at all, and only then is the file opened
  // for appending.
  return WriteFileAtomically(w32::ToHostPath(JournalPath(dir)), text) && Reopen(dir);
}

bool JournalWriter::Reopen(const std::string& dir) {
  fd_ = UniqueFd(open(w32::ToHostPath(JournalPath(dir)).c_str(),
                      O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
  if (!fd_.valid()) return false;
  // A last line cut short by a crash is dropped, so that the next record
  // starts a line of its own.
  struct stat st;
  if (fstat(fd_.get(), &st) != 0) return false;
  // Walks back from the end to the last line end. With "ab\ncd" the size is 5, `keep` stops at 3
  // and "cd" is cut off; a file ending in a line end is left alone.
  off_t keep = st.st_size;
  char c = '\n';
  while (keep > 0 && pread(fd_.get(), &c, 1, keep - 1) == 1 && c != '\n') --keep;
  return keep == st.st_size || (ftruncate(fd_.get(), keep) == 0 && fsync(fd_.get()) == 0);
}

bool JournalWriter::Append(const std::string& line) {
  if (!fd_.valid()) return false;
  std::string text = line + "\n";
  // The line and its end go out in one write and are synced before true is returned, so the caller
  // can act on a record that will last. A partly written line gives false, and the next Reopen
  // drops it.
  return write(fd_.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
         fsync(fd_.get()) == 0;
}

// `index` counts from 1, as Index expects. This record has to come before Replaced for the same
// file.
bool JournalWriter::Backup(int index, bool original) {
  return Append("backup\t" + std::to_string(index) + "\t" + (original ? "original" : "none"));
}

bool JournalWriter::Replaced(int index) { return Append("replaced\t" + std::to_string(index)); }

// `result` must be 2 or 3; ParseJournal refuses a journal with any other value.
bool JournalWriter::Ended(int result) { return Append("ended\t" + std::to_string(result)); }

bool RemoveJournal(const std::string& dir) {
  std::string host = w32::ToHostPath(JournalPath(dir));
  // A journal that is already gone counts as removed.
  if (unlink(host.c_str()) != 0 && errno != ENOENT) return false;
  size_t cut = host.find_last_of('/');
  UniqueFd folder(open(host.substr(0, cut + 1).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Syncs the folder so that the removal survives a crash; the journal would otherwise be able to
  // reappear.
  if (folder.valid()) fsync(folder.get());
  return true;
}

}  // namespace update

/*
 * Keeps the installed version in a record beside version.vm and answers with the higher of the
 * two. Reading goes through ReadVersion for both files, so the record needs the same two-line
 * form.
 */
#include "installed_version.h"

#include "below_folder.h"
#include "line_files.h"
#include "version_compare.h"

#include <w32/path.h>

namespace update {

std::string InstalledRecordPath(const std::string& dir) { return dir + "UpdateService\\installed.vm"; }

std::string ReadInstalledRecord(const std::string& dir) { return ReadVersion(InstalledRecordPath(dir)); }

bool WriteInstalledRecord(const std::string& dir, const std::string& version) {
  return WriteFileAtomically(w32::ToHostPath(InstalledRecordPath(dir)),
                             "installed\r\n" + version + "\r\n");
}

std::string InstalledVersion(const std::string& dir) {
  std::string record = ReadInstalledRecord(dir);
  std::string file = ReadVersion(dir + "version.vm");
  bool recordOk = ParseVersion(record), fileOk = ParseVersion(file);
  // CompareVersions needs two parsed versions, hence the tests before it. Record 3.3 against file
  // 3.2.1 gives 3.3; on a tie the file's text is returned.
  if (recordOk && (!fileOk || CompareVersions(record, file) > 0)) return record;
  return fileOk ? file : std::string();
}

}  // namespace update

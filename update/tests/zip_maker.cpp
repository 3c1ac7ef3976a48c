/*
 * Writes a zip file in one pass: the archive is created, the entries are added in list order, and
 * the archive is closed. One flag carries success through the loop, so the first failing step
 * skips the rest of the work but not the final close.
 */
#include "zip_maker.h"

#include <minizip/zip.h>

namespace update_test {

bool MakeZip(const std::string& hostPath,
             const std::vector<std::pair<std::string, std::string>>& entries) {
  // APPEND_STATUS_CREATE starts a new archive, so a file already at this path is overwritten
  // rather than extended.
  zipFile zip = zipOpen64(hostPath.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& entry : entries) {
    zip_fileinfo info = {};
    // Once ok is false, the && stops this call and the two below from running, for this entry and
    // those after it. The zeroed info leaves the entry's date fields at zero instead of the
    // current time.
    ok = ok && zipOpenNewFileInZip(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                   Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, entry.second.data(),
                                   static_cast<unsigned>(entry.second.size())) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose stands before ok in the test so that it runs even after an entry failed: it writes
  // the central directory and releases the handle. With ok first, a failure would leak the handle.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace update_test

// The bare side of the package-saving benchmarks: every entry of an open
// zip copied raw (neither inflated nor deflated again) into a zip being
// written, as a package save that keeps unchanged entries should do.
#pragma once

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <vector>

namespace ck_bench {

inline bool CopyZipEntriesRaw(unzFile in, zipFile out) {
  bool ok = in && out;
  std::vector<char> buffer(1 << 16);
  for (int more = ok ? unzGoToFirstFile(in) : UNZ_END_OF_LIST_OF_FILE; ok && more == UNZ_OK;
       more = unzGoToNextFile(in)) {
    char name[512];
    unz_file_info info;
    int method = 0, level = 0;
    if (unzGetCurrentFileInfo(in, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzOpenCurrentFile2(in, &method, &level, 1) != UNZ_OK)
      return false;
    zip_fileinfo zi = {};
    ok = zipOpenNewFileInZip2(out, name, &zi, nullptr, 0, nullptr, 0, nullptr, method, level, 1) == ZIP_OK;
    for (int n; ok && (n = unzReadCurrentFile(in, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0;)
      ok = zipWriteInFileInZip(out, buffer.data(), static_cast<unsigned>(n)) == ZIP_OK;
    unzCloseCurrentFile(in);
    ok = ok && zipCloseFileInZipRaw(out, info.uncompressed_size, info.crc) == ZIP_OK;
  }
  return ok;
}

}  // namespace ck_bench

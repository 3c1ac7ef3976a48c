// The library log of a test whose clock stands still on one day, and what
// the log wrote for that day.
#pragma once

#include "api/frame/library_log.h"

#include <w32/text.h>

#include <fstream>
#include <sstream>
#include <string>

namespace mvcam_test {

inline const SYSTEMTIME kLogDay = {2024, 3, 5, 15, 9, 5, 7, 250};

// Stops the log, which writes what is queued, and reads its file of
// kLogDay, decoded from the ANSI code page.
inline std::wstring WrittenOnLogDay() {
  mvcam::StopLibraryLog();
  std::ifstream in(mvcam::LibraryLog().FilePathFor(kLogDay), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return w32::MultiByteToWide(bytes.str(), 936);
}

}  // namespace mvcam_test

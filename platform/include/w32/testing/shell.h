// The test side of ShellExecute: the journal of launches.
#pragma once

#include <w32/types.h>

#include <string>
#include <vector>

namespace w32 {
namespace testing {

struct LaunchJournalEntry {
  std::wstring operation;
  std::wstring file;              // as the caller gave it
  std::vector<std::string> argv;  // what was started (empty when nothing was)
  INT_PTR result = 0;             // what ShellExecute answered
};

W32API std::vector<LaunchJournalEntry> LaunchJournal();
W32API void ClearLaunchJournal();

}  // namespace testing
}  // namespace w32

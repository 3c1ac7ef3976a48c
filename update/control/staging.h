// The control's file steps: the checks before an update is staged, the
// restore from the backup tree, the folder deletion and the detect worker.
// `dir` is the client folder in Windows form with a trailing backslash.
#pragma once

#include <functional>
#include <string>

namespace velmora_update {

// The description's byte test (a first "<", second "?", second-last "o"
// or last ">"); logs and fails on an unopenable, empty or short file.
bool CheckDescription(const std::string& infoPath);

// The package's MD5 against the description's `md5` (either case), and the
// authenticity check: signature with the pinned `updateKey` of
// VMconfig.xml, a version newer than both the updater's installed-version
// record and version.vm, the package's SHA-256.
bool CheckPackage(const std::string& dir);

// Removes a staged description and package (and partial downloads of
// them) that failed their checks, so the next VM_StartUpdate downloads
// afresh; left alone while the updater is at work.
void RemoveStagedUpdate(const std::string& dir);

// Deletes `folder` and everything below it; failures are ignored.
void DeleteFolderTree(const std::string& folder);

// 0 all backed-up files restored (tree deleted); 1 a copy failed (tree
// kept), the updater is at work (nothing done) or the tree held no file
// (tree deleted); 2 no backup tree. Over an install that was cut short the
// replaced files are restored the same way and its journal is closed.
long DoFileBack(const std::string& dir);

// The detect worker's clock and sleep, injectable for tests.
struct DetectClock {
  std::function<unsigned long long()> nowMs;
  std::function<void(unsigned)> sleepMs;
  static DetectClock System();
};

// Polls endFlag until a result: 0 installed, 1 a file not replaced, 2 a
// file not backed up (endFlag then becomes "0"), 3 none within 10 s.
int RunDetectWorker(const DetectClock& clock);

}  // namespace velmora_update

// One SANE device as a TWAIN source sees it: its options set from the
// negotiated capabilities, and pages read whole into memory.
#pragma once

#include "page.h"
#include "reader_threads.h"

#include <sane/sane.h>

#include <atomic>
#include <string>

namespace twaindsm {

enum class ScanOutcome { kPage, kNoDocs, kCancelled, kJammed, kFailed };

struct ScanSettings {
  int pixelType = 2;  // TWPT_BW, TWPT_GRAY, TWPT_RGB
  double dpi = 200;
  bool duplex = false;
};

class SaneScanner {
 public:
  SaneScanner() = default;
  ~SaneScanner();
  SaneScanner(const SaneScanner&) = delete;
  SaneScanner& operator=(const SaneScanner&) = delete;

  bool Open(const std::string& device);
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  // What the device offers (read at Open).
  bool HasFeeder() const { return !feederSource_.empty(); }
  bool HasDuplex() const { return !duplexSource_.empty(); }
  bool HasGlass() const { return !flatbedSource_.empty(); }

  // Sets mode, depth, resolution (the nearest the device supports) and the
  // paper source before the first page of a batch: the feeder (both sides
  // when asked and offered) where there is one, else the glass.
  void Apply(const ScanSettings& settings);
  // Whether pages come from the feeder, so more than one may follow.
  bool FeedsPages() const { return feeding_; }
  // An empty feeder on a device that also has a glass: the batch goes on
  // from the glass, as combined sources do. False when there is no glass to
  // turn to.
  bool TurnToGlass();
  // Scans one page. `cancel` is polled between reads.
  ScanOutcome ScanPage(Page* page, const std::atomic<bool>& cancel);
  // The SANE status that ended the last page that was not scanned.
  SANE_Status LastStatus() const { return lastStatus_; }
  // Ends the batch (after the last page or on cancel).
  void EndBatch();

 private:
  int FindOption(const char* name) const;
  void SetString(const char* name, const std::string& value);
  void SetInt(const char* name, int value);
  void SetResolution(double dpi);
  bool OffersString(const char* name, const std::string& value) const;
  void LetReaderFinish();
  void LetReaderWriteAll();
  void CancelPage();

  SANE_Handle handle_ = nullptr;
  std::string feederSource_, duplexSource_, flatbedSource_;
  bool inBatch_ = false;
  bool feeding_ = false;
  SANE_Status lastStatus_ = SANE_STATUS_GOOD;
  ReaderThreads readers_;
  double dpi_ = 200;
};

}  // namespace twaindsm

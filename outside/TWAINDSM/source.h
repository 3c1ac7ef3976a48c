// One TWAIN source over one SANE device: its identity, its negotiated
// capabilities, its TWAIN state and the worker that scans pages ahead of
// the transfers.
#pragma once

#include "dsm_script.h"
#include "page.h"
#include "sane_scanner.h"
#include "twain_types.h"

#include <w32/types.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace twaindsm {

// Private thread message that tells the enabling thread about its source:
// wParam is the source's Id, lParam the TWAIN message (MSG_XFERREADY or
// MSG_CLOSEDSREQ).
UINT SourceEventMessage();

struct Answer {
  TW_UINT16 rc;
  TW_UINT16 cc;
};

class Source {
 public:
  Source(TW_IDENTITY identity, std::string device);
  ~Source();
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  const TW_IDENTITY& identity() const { return identity_; }
  const std::string& device() const { return device_; }
  int state() const { return state_; }

  bool Open();   // state 3 -> 4
  void Close();  // back to 3, after disabling

  Answer Capability(TW_UINT16 msg, TW_CAPABILITY* cap, const DsmScript& script);
  Answer Enable(const TW_USERINTERFACE* ui);
  Answer Disable();
  Answer PendingXfers(TW_UINT16 msg, TW_PENDINGXFERS* pending);
  Answer ImageInfo(TW_IMAGEINFO* info);
  Answer SetupMemXfer(TW_SETUPMEMXFER* setup, const DsmScript& script);
  Answer MemXfer(TW_IMAGEMEMXFER* xfer, const DsmScript& script);
  Answer NativeXfer(TW_HANDLE* handle, const DsmScript& script);
  Answer SetupFileXfer(TW_UINT16 msg, TW_SETUPFILEXFER* setup);
  Answer FileXfer();
  Answer ExtImageInfo(TW_EXTIMAGEINFO* info);
  static std::vector<TW_UINT16> SupportedExtImageInfo();

  // Whether a source event posted with `tag` belongs to the current enable.
  bool IsCurrentEvent(WPARAM tag) const;
  // MSG_XFERREADY delivered: images are ready.
  void MarkReady() { if (state_ == 5) state_ = 6; }

 private:
  // Capabilities.
  TW_HANDLE CurrentContainer(TW_UINT16 cap, const DsmScript& script, bool* known) const;
  Answer SetCapability(TW_UINT16 cap, const TW_CAPABILITY& request);
  TW_UINT16 EffectiveCompression() const { return EffectiveCompressionFor(fileFormat_); }
  TW_UINT16 EffectiveCompressionFor(TW_UINT16 format) const;
  static TW_UINT16 ContainerTypeOf(TW_UINT16 cap, const DsmScript& script);

  // Scanning.
  void StartWorker(const DsmScript& script);
  void StopWorker();
  void Work(ScanSettings settings, long pageLimit, DWORD threadId, unsigned generation);
  void PostEvent(DWORD threadId, unsigned generation, TW_UINT16 message);
  // Waits for the next page (or the end of the batch); true when there is one.
  bool WaitForPage();
  TW_UINT16 PendingCount();
  const Page* FrontPage();
  void FinishImage();

  TW_IDENTITY identity_;
  std::string device_;
  SaneScanner scanner_;
  int state_ = 3;

  // Negotiated values.
  TW_UINT16 xferMech_ = TWSX_NATIVE;
  TW_UINT16 pixelType_ = TWPT_RGB;
  TW_UINT16 fileFormat_ = TWFF_TIFF;
  TW_UINT16 compression_ = TWCP_NONE;
  bool duplex_ = false;
  double xResolution_ = 200, yResolution_ = 200;
  TW_INT16 xferCount_ = -1;
  TW_FRAME frame_{};
  TW_SETUPFILEXFER fileSetup_{};
  bool fileSetupDone_ = false;

  // The worker and the pages it scanned.
  std::thread worker_;
  std::atomic<bool> cancel_{false};
  unsigned generation_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Page> pages_;
  bool batchDone_ = true;
  // Transfer of the front page.
  int rowsSent_ = 0;
  int stripsSent_ = 0;
  // Pages handed out since the source was enabled (the front page's number).
  TW_UINT32 pagesDone_ = 0;
};

}  // namespace twaindsm

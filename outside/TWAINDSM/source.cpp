#include "source.h"

#include <w32/sync.h>
#include <w32/user.h>

#include <atomic>
#include <chrono>

namespace twaindsm {

UINT SourceEventMessage() {
  static UINT message = RegisterWindowMessageA("TWAINDSM source event");
  return message;
}

namespace {

// Enables are numbered from a point that differs for every load of this
// library, so an event that an earlier load left in a thread's queue is
// never taken for one of this load's.
unsigned NextGeneration() {
  static std::atomic<unsigned> next{
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count())};
  return ++next;
}

}  // namespace

Source::Source(TW_IDENTITY identity, std::string device)
    : identity_(identity), device_(std::move(device)) {}

Source::~Source() { Close(); }

bool Source::Open() {
  if (state_ != 3) return false;
  if (!scanner_.Open(device_)) return false;
  state_ = 4;
  return true;
}

void Source::Close() {
  StopWorker();
  scanner_.Close();
  state_ = 3;
}

Answer Source::Enable(const TW_USERINTERFACE* ui) {
  if (!ui) return {TWRC_FAILURE, TWCC_BADVALUE};
  if (state_ != 4) return {TWRC_FAILURE, TWCC_SEQERROR};
  // The enabling thread needs a queue before the worker posts to it.
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  state_ = 5;
  StartWorker(DsmScript::Load());
  return {TWRC_SUCCESS, TWCC_SUCCESS};
}

Answer Source::Disable() {
  if (state_ != 5) return {TWRC_FAILURE, TWCC_SEQERROR};
  StopWorker();
  state_ = 4;
  return {TWRC_SUCCESS, TWCC_SUCCESS};
}

void Source::StartWorker(const DsmScript& script) {
  StopWorker();
  ScanSettings settings;
  settings.pixelType = pixelType_;
  settings.dpi = xResolution_;
  settings.duplex = duplex_;
  long limit = script.script.Int("feeder_pages", 0);
  if (xferCount_ > 0 && (limit <= 0 || xferCount_ < limit)) limit = xferCount_;
  {
    std::lock_guard<std::mutex> guard(lock_);
    pages_.clear();
    batchDone_ = false;
    rowsSent_ = stripsSent_ = 0;
    pagesDone_ = 0;
  }
  cancel_ = false;
  generation_ = NextGeneration();
  worker_ = std::thread(&Source::Work, this, settings, limit, GetCurrentThreadId(), generation_);
}

void Source::StopWorker() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  std::lock_guard<std::mutex> guard(lock_);
  pages_.clear();
  batchDone_ = true;
  rowsSent_ = stripsSent_ = 0;
}

void Source::Work(ScanSettings settings, long pageLimit, DWORD threadId, unsigned generation) {
  scanner_.Apply(settings);
  long scanned = 0;
  for (;;) {
    Page page;
    ScanOutcome outcome = scanner_.ScanPage(&page, cancel_);
    // Nothing in the feeder at the first page: the sheet lies on the glass.
    if (outcome == ScanOutcome::kNoDocs && scanned == 0 && scanner_.TurnToGlass()) {
      standin::Journal(kScriptVar, "scan: the feeder is empty, the page is scanned from the glass");
      outcome = scanner_.ScanPage(&page, cancel_);
    }
    if (outcome != ScanOutcome::kPage) {
      SANE_Status status = scanner_.LastStatus();
      standin::Journal(kScriptVar, "scan: ended after %ld pages: %s (SANE status %d)", scanned,
                       sane_strstatus(status), static_cast<int>(status));
      // Jammed, empty, failed or silent before the first page. A cancel
      // comes from disabling or closing the source: nobody waits then.
      if (scanned == 0 && !cancel_) PostEvent(threadId, generation, MSG_CLOSEDSREQ);
      break;
    }
    {
      std::lock_guard<std::mutex> guard(lock_);
      pages_.push_back(std::move(page));
    }
    changed_.notify_all();
    if (++scanned == 1) PostEvent(threadId, generation, MSG_XFERREADY);
    if (!scanner_.FeedsPages() || (pageLimit > 0 && scanned >= pageLimit) || cancel_) break;
  }
  scanner_.EndBatch();
  {
    std::lock_guard<std::mutex> guard(lock_);
    batchDone_ = true;
  }
  changed_.notify_all();
}

void Source::PostEvent(DWORD threadId, unsigned generation, TW_UINT16 message) {
  WPARAM tag = (static_cast<WPARAM>(generation) << 32) | identity_.Id;
  PostThreadMessageA(threadId, SourceEventMessage(), tag, message);
}

bool Source::IsCurrentEvent(WPARAM tag) const {
  return (tag & 0xFFFFFFFFu) == identity_.Id && (tag >> 32) == generation_;
}

bool Source::WaitForPage() {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return !pages_.empty() || batchDone_; });
  return !pages_.empty();
}

TW_UINT16 Source::PendingCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<TW_UINT16>(pages_.size());
}

void Source::FinishImage() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!pages_.empty()) pages_.pop_front();
  ++pagesDone_;
  rowsSent_ = stripsSent_ = 0;
}

Answer Source::PendingXfers(TW_UINT16 msg, TW_PENDINGXFERS* pending) {
  if (!pending) return {TWRC_FAILURE, TWCC_BADVALUE};
  switch (msg) {
    case MSG_GET:
      if (state_ < 4) return {TWRC_FAILURE, TWCC_SEQERROR};
      pending->Count = state_ >= 6 ? PendingCount() : 0;
      return {TWRC_SUCCESS, TWCC_SUCCESS};
    case MSG_ENDXFER:
      if (state_ != 6 && state_ != 7) return {TWRC_FAILURE, TWCC_SEQERROR};
      FinishImage();
      // Tell the next page exactly: wait until the worker has it or knows
      // the feeder is empty.
      WaitForPage();
      pending->Count = PendingCount();
      state_ = pending->Count ? 6 : 5;
      return {TWRC_SUCCESS, TWCC_SUCCESS};
    case MSG_RESET:
      if (state_ != 6) return {TWRC_FAILURE, TWCC_SEQERROR};
      StopWorker();
      pending->Count = 0;
      state_ = 5;
      return {TWRC_SUCCESS, TWCC_SUCCESS};
    default:
      return {TWRC_FAILURE, TWCC_BADPROTOCOL};
  }
}

}  // namespace twaindsm

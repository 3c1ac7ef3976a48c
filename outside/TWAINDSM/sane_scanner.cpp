/*
 * Drives one SANE device from option setup to a finished page in memory. Open sorts the device's
 * paper sources into duplex, feeder and glass; Apply then sets mode, resolution and source for a
 * batch, and ScanPage starts the device and gathers bytes until the backend reports the end. The
 * flag inBatch_ ties these together: it is set before a start and cleared by whichever path
 * cancels, so options are changed and the handle is closed after the device has been told to stop.
 * Cancels in mid-page go through CancelPage, which first lets the backend's reader thread settle.
 */
#include "sane_scanner.h"

#include <sane/saneopts.h>

#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

namespace twaindsm {
namespace {

// Compares without regard to case by lowering copies of both strings. The cast to unsigned char
// matters because tolower is undefined for negative values, which a plain char above 127 can be.
bool Contains(const std::string& text, const char* part) {
  std::string a = text, b = part;
  for (auto& c : a) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (auto& c : b) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return a.find(b) != std::string::npos;
}

ScanOutcome OutcomeOf(SANE_Status status) {
  switch (status) {
    case SANE_STATUS_NO_DOCS: return ScanOutcome::kNoDocs;
    case SANE_STATUS_CANCELLED: return ScanOutcome::kCancelled;
    case SANE_STATUS_JAMMED: return ScanOutcome::kJammed;
    default: return ScanOutcome::kFailed;
  }
}

// Backends read the device on a thread of their own that writes into a pipe,
// and a cancel closes the pipe under it. That thread inherits the signal mask
// of the one that starts the scan: with SIGPIPE blocked here, its write into
// the closed pipe fails instead of killing the process.
class PipeSignalBlocked {
 public:
  // The old mask is saved whole, so a thread that already had SIGPIPE blocked still has it blocked
  // afterwards. Signal masks belong to a thread: the guard must be destroyed on the thread that
  // made it.
  PipeSignalBlocked() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &saved_);
  }
  ~PipeSignalBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  PipeSignalBlocked(const PipeSignalBlocked&) = delete;
  PipeSignalBlocked& operator=(const PipeSignalBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

SaneScanner::~SaneScanner() { Close(); }

bool SaneScanner::Open(const std::string& device) {
  Close();
  if (sane_open(device.c_str(), &handle_) != SANE_STATUS_GOOD) {
    handle_ = nullptr;
    return false;
  }
  int source = FindOption(SANE_NAME_SCAN_SOURCE);
  if (source > 0) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, source);
    if (d && d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
      // The list ends with a null pointer. Duplex is tested first because a name such as "ADF
      // Duplex" also matches "adf". The first name of each kind is kept, and a name that matches
      // none of the words counts as the glass.
      for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s) {
        std::string name = *s;
        if (Contains(name, "duplex")) {
          if (duplexSource_.empty()) duplexSource_ = name;
        } else if (Contains(name, "feeder") || Contains(name, "adf")) {
          if (feederSource_.empty()) feederSource_ = name;
        } else if (flatbedSource_.empty()) {
          flatbedSource_ = name;
        }
      }
    }
  }
  return true;
}

// Does nothing without a handle, so Open and the destructor can call it at any time. The batch is
// ended before the handle goes, since the cancel needs it.
void SaneScanner::Close() {
  if (!handle_) return;
  EndBatch();
  sane_close(handle_);
  handle_ = nullptr;
}

// Option 0 holds the number of options, so the search starts at 1 and stops at the first index
// without a descriptor. An inactive option counts as absent. The index is looked up anew for each
// use because setting one option can switch others on or off.
int SaneScanner::FindOption(const char* name) const {
  if (!handle_) return -1;
  for (SANE_Int i = 1;; ++i) {
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, i);
    if (!d) return -1;
    if (d->name && std::strcmp(d->name, name) == 0) return SANE_OPTION_IS_ACTIVE(d->cap) ? i : -1;
  }
}

bool SaneScanner::OffersString(const char* name, const std::string& value) const {
  int opt = FindOption(name);
  if (opt < 0) return false;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, opt);
  // Without a list to check against, the device is taken to accept the value.
  if (d->constraint_type != SANE_CONSTRAINT_STRING_LIST) return true;
  for (const SANE_String_Const* s = d->constraint.string_list; *s; ++s)
    if (value == *s) return true;
  return false;
}

void SaneScanner::SetString(const char* name, const std::string& value) {
  int opt = FindOption(name);
  if (opt < 0) return;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, opt);
  // The backend may use as many bytes as the descriptor's size, so the buffer is at least that
  // long even for a short value. The zero fill supplies the terminator.
  std::vector<char> buf(std::max<size_t>(d->size, value.size() + 1), '\0');
  std::memcpy(buf.data(), value.c_str(), value.size());
  sane_control_option(handle_, opt, SANE_ACTION_SET_VALUE, buf.data(), nullptr);
}

void SaneScanner::SetInt(const char* name, int value) {
  int opt = FindOption(name);
  if (opt < 0) return;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, opt);
  // A fixed-point option counts in 1/65536 units, so 8 is sent as 524288.
  SANE_Word w = d->type == SANE_TYPE_FIXED ? SANE_FIX(value) : value;
  sane_control_option(handle_, opt, SANE_ACTION_SET_VALUE, &w, nullptr);
}

// The device's own nearest resolution: a range is clamped and quantised, a
// word list searched.
void SaneScanner::SetResolution(double dpi) {
  int opt = FindOption(SANE_NAME_SCAN_RESOLUTION);
  if (opt < 0) return;
  const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle_, opt);
  bool fixed = d->type == SANE_TYPE_FIXED;
  auto toDouble = [fixed](SANE_Word w) { return fixed ? SANE_UNFIX(w) : static_cast<double>(w); };
  auto toWord = [fixed](double v) { return fixed ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v)); };
  double chosen = dpi;
  if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
    const SANE_Range* r = d->constraint.range;
    double lo = toDouble(r->min), hi = toDouble(r->max), q = toDouble(r->quant);
    chosen = std::min(std::max(dpi, lo), hi);
    // Steps are counted from the minimum, not from zero: with a range of 75 to 600 in steps of 25,
    // 210 is 5.4 steps up, rounds to 5 and gives 200.
    if (q > 0) chosen = lo + std::round((chosen - lo) / q) * q;
  } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
    const SANE_Word* list = d->constraint.word_list;
    double best = -1;
    // Element 0 is the length of the list. On a tie the earlier entry stays: 225 between 150 and
    // 300 gives 150 when that comes first.
    for (SANE_Word i = 1; i <= list[0]; ++i) {
      double v = toDouble(list[i]);
      if (best < 0 || std::fabs(v - dpi) < std::fabs(best - dpi)) best = v;
    }
    if (best > 0) chosen = best;
  }
  SANE_Word w = toWord(chosen);
  sane_control_option(handle_, opt, SANE_ACTION_SET_VALUE, &w, nullptr);
  // Kept for ScanPage, which writes it into the page as its resolution.
  dpi_ = chosen;
}

void SaneScanner::Apply(const ScanSettings& s) {
  if (!handle_) return;
  EndBatch();
  if (s.pixelType == 0 && OffersString(SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_LINEART)) {
    SetString(SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_LINEART);
  } else {
    SetString(SANE_NAME_SCAN_MODE,
              s.pixelType == 2 ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY);
    // Mode goes first, since depth may depend on it. Without a line art mode, black and white is
    // asked for as gray at a depth of 1 bit.
    SetInt(SANE_NAME_BIT_DEPTH, s.pixelType == 0 ? 1 : 8);
  }
  SetResolution(s.dpi);
  feeding_ = true;
  if (s.duplex && HasDuplex())
    SetString(SANE_NAME_SCAN_SOURCE, duplexSource_);
  else if (HasFeeder())
    SetString(SANE_NAME_SCAN_SOURCE, feederSource_);
  else {
    feeding_ = false;
    if (HasGlass()) SetString(SANE_NAME_SCAN_SOURCE, flatbedSource_);
  }
}

// Succeeds at most once per Apply, because feeding_ is cleared here. The failed start is cancelled
// before the source option changes.
bool SaneScanner::TurnToGlass() {
  if (!handle_ || !feeding_ || !HasGlass()) return false;
  EndBatch();
  SetString(SANE_NAME_SCAN_SOURCE, flatbedSource_);
  feeding_ = false;
  return true;
}

// The page's reader settles before it is cancelled (see ReaderThreads).
void SaneScanner::LetReaderFinish() { readers_.WaitUntilSettled(std::chrono::seconds(2)); }

// Before the read that ends a page: where the backend tells its pipe, the
// last bytes are there first, so the reader has no more to write.
void SaneScanner::LetReaderWriteAll() {
  SANE_Int fd = -1;
  if (sane_get_select_fd(handle_, &fd) == SANE_STATUS_GOOD && fd >= 0) {
    // Waits up to two seconds for data or a hang-up; a backend without a descriptor skips straight
    // to the settling wait.
    pollfd reader{fd, POLLIN, 0};
    poll(&reader, 1, 2000);
  }
  LetReaderFinish();
}

void SaneScanner::CancelPage() {
  LetReaderFinish();
  sane_cancel(handle_);
  inBatch_ = false;
}

// Clearing the flag makes repeated calls harmless, and after CancelPage no second cancel is sent.
void SaneScanner::EndBatch() {
  if (handle_ && inBatch_) sane_cancel(handle_);
  inBatch_ = false;
}

ScanOutcome SaneScanner::ScanPage(Page* page, const std::atomic<bool>& cancel) {
  lastStatus_ = SANE_STATUS_INVAL;  // until the device says otherwise
  if (!handle_) return ScanOutcome::kFailed;
  // Set before the start, so that a start that fails is also cancelled by the next EndBatch.
  inBatch_ = true;
  SANE_Status status;
  {
    // The guard covers just the start, where the reader thread is created and inherits the mask.
    // The two readers_ calls must bracket sane_start closely, as their difference is what counts
    // as the reader.
    PipeSignalBlocked blocked;
    readers_.BeforeStart();
    status = sane_start(handle_);
    readers_.AfterStart();
  }
  lastStatus_ = status;
  if (status != SANE_STATUS_GOOD) return OutcomeOf(status);
  SANE_Parameters p;
  // Asked after the start, because before it the parameters are an estimate.
  lastStatus_ = sane_get_parameters(handle_, &p);
  if (lastStatus_ != SANE_STATUS_GOOD) return ScanOutcome::kFailed;
  bool colour = p.format == SANE_FRAME_RGB;
  if ((p.format != SANE_FRAME_GRAY && !colour) || (p.depth != 1 && p.depth != 8) ||
      p.pixels_per_line <= 0 || p.bytes_per_line <= 0) {
    lastStatus_ = SANE_STATUS_UNSUPPORTED;  // frames this source cannot hand on
    return ScanOutcome::kFailed;
  }
  // The whole page first: a hand-scanner tells its height only at the end.
  std::vector<uint8_t> raw;
  // The spare chunk lets the final reads fit without moving the whole page to a larger buffer.
  if (p.lines > 0) raw.reserve(static_cast<size_t>(p.lines) * p.bytes_per_line + 256 * 1024);
  constexpr size_t kChunk = 256 * 1024;
  // The read that takes a page's last byte makes the backend cancel its
  // reader: that byte is read alone, once the reader has settled.
  size_t lastByte = p.lines > 0 ? static_cast<size_t>(p.lines) * p.bytes_per_line - 1 : 0;
  size_t filled = 0;
  for (;;) {
    if (cancel) {
      CancelPage();
      lastStatus_ = SANE_STATUS_CANCELLED;
      return ScanOutcome::kCancelled;
    }
    size_t want = kChunk;
    if (filled < lastByte)
      want = std::min(kChunk, lastByte - filled);
    else if (lastByte > 0 && filled == lastByte)
      LetReaderWriteAll();
    // Read straight into the page's buffer.
    if (raw.size() < filled + kChunk) raw.resize(std::max(raw.capacity(), filled + kChunk));
    SANE_Int got = 0;
    status = sane_read(handle_, raw.data() + filled, static_cast<SANE_Int>(want), &got);
    // Bytes are counted before the status is looked at, so data that arrives together with an end
    // or an error is not lost from the count.
    if (got > 0) filled += static_cast<size_t>(got);
    lastStatus_ = status;
    if (status == SANE_STATUS_EOF) break;
    if (status != SANE_STATUS_GOOD) {
      CancelPage();
      return OutcomeOf(status);
    }
  }
  raw.resize(filled);
  // Division drops an incomplete last row: 30100 bytes at 300 per line make 100 lines.
  int lines = static_cast<int>(raw.size() / static_cast<size_t>(p.bytes_per_line));
  if (lines <= 0) return ScanOutcome::kFailed;  // a silent scan
  page->width = p.pixels_per_line;
  page->height = lines;
  page->bitsPerPixel = p.depth == 1 ? 1 : (colour ? 24 : 8);
  page->dpi = dpi_;
  int rowBytes = page->BytesPerRow();
  // The copy below takes rowBytes from each scanned line, so a line shorter than that would be
  // read past its end.
  if (rowBytes > p.bytes_per_line) {
    lastStatus_ = SANE_STATUS_UNSUPPORTED;
    return ScanOutcome::kFailed;
  }
  if (rowBytes == p.bytes_per_line && p.depth != 1) {
    raw.resize(static_cast<size_t>(rowBytes) * lines);
    page->pixels.swap(raw);  // already packed rows: no copy
    return ScanOutcome::kPage;
  }
  // Reached when lines carry padding or the page is 1 bit deep. Each row starts at a multiple of
  // the device's line length and lands at a multiple of the packed one.
  page->pixels.resize(static_cast<size_t>(rowBytes) * lines);
  for (int y = 0; y < lines; ++y) {
    const uint8_t* src = raw.data() + static_cast<size_t>(y) * p.bytes_per_line;
    uint8_t* dst = page->pixels.data() + static_cast<size_t>(y) * rowBytes;
    std::memcpy(dst, src, rowBytes);
    // SANE line art marks black with 1; TWAIN marks it with 0.
    if (p.depth == 1)
      for (int i = 0; i < rowBytes; ++i) dst[i] = static_cast<uint8_t>(~dst[i]);
  }
  return ScanOutcome::kPage;
}

}  // namespace twaindsm

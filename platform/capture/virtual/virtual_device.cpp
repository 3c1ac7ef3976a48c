/*
 * Plays a camera in software: Start launches a thread for the chosen pin, which builds pictures,
 * encodes them and hands them to the sink until Stop joins it. The capture loop sets the pace and
 * publishes its frame number, which the still loop uses to render a matching picture when a
 * request is queued. Two mutexes are in play: the device's own guards stream flags and requests,
 * the shared camera's guards what other handles see. They are taken one after the other, not
 * nested, and sinks are called with neither held.
 */
#include "capture/virtual/virtual_device.h"

#include "capture/debug.h"
#include "capture/virtual/frame_encoder.h"

#include <w32/capture/camera_controls.h>
#include <w32/capture/capture_errors.h>
#include <w32/error.h>

#include <chrono>

namespace w32 {
namespace capture {
namespace virtualcam {

using Clock = std::chrono::steady_clock;

VirtualDevice::VirtualDevice(CameraDescription description, std::shared_ptr<SharedCamera> shared)
    : description_(std::move(description)), shared_(std::move(shared)) {}

// Both threads use this object's members, so they have to be joined before the members go;
// destroying a joinable std::thread would also end the process.
VirtualDevice::~VirtualDevice() {
  Stop(PinKind::kStill);
  Stop(PinKind::kCapture);
}

HRESULT VirtualDevice::GetCaps(PinKind pin, std::vector<StreamCap>* caps) const {
  *caps = pin == PinKind::kStill ? description_.stills : description_.formats;
  return S_OK;
}

namespace {

// Together with StateSet this must map a control set to the same side, since an id found in the
// description is then looked up in the state.
const std::map<LONG, ControlDescription>& SpecSet(const CameraDescription& description, ControlSet set) {
  return set == ControlSet::kVideoProcAmp ? description.procAmp : description.cameraControl;
}

std::map<LONG, ControlState>& StateSet(SharedCamera& shared, ControlSet set) {
  return set == ControlSet::kVideoProcAmp ? shared.procAmp : shared.cameraControl;
}

}  // namespace

HRESULT VirtualDevice::GetRange(ControlParams* params) const {
  const auto& set = SpecSet(description_, params->set);
  auto it = set.find(params->property);
  if (it == set.end()) return E_PROP_ID_UNSUPPORTED;
  params->range = it->second.range;
  return S_OK;
}

HRESULT VirtualDevice::GetControl(ControlParams* params) const {
  if (!SpecSet(description_, params->set).count(params->property)) return E_PROP_ID_UNSUPPORTED;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  // The index operator adds no entry here: SharedCameraFor filled the state from the description,
  // and the check above has found the id there.
  const ControlState& state = StateSet(*shared_, params->set)[params->property];
  params->value = state.value;
  // 1 means automatic and 2 manual, the same values SetControl accepts.
  params->flags = state.autoMode ? 1 : 2;
  return S_OK;
}

// The manual flag sets a value inside the range; the automatic flag hands
// the control to the camera, which keeps the value it had.
HRESULT VirtualDevice::SetControl(const ControlParams& params) {
  const auto& set = SpecSet(description_, params.set);
  auto it = set.find(params.property);
  if (it == set.end()) return E_PROP_ID_UNSUPPORTED;
  const ControlRange& range = it->second.range;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  ControlState& state = StateSet(*shared_, params.set)[params.property];
  // The flags are compared whole, not as bits, so 3 matches neither case and is refused below.
  // Automatic mode also needs bit 0 in the control's caps.
  if (params.flags == 1) {
    if (!(range.caps & 1)) return E_INVALIDARG;
    state.autoMode = true;
    return S_OK;
  }
  if (params.flags != 2) return E_INVALIDARG;
  // Both ends of the range are allowed. A refused value leaves the value and the mode as they
  // were.
  if (params.value < range.min || params.value > range.max) return E_INVALIDARG;
  state.value = params.value;
  state.autoMode = false;
  return S_OK;
}

// How far brightness is from its default: with a default of 128 and a value of 150 the offset is
// 22. Automatic mode, or a camera without the control, gives 0.
int VirtualDevice::BrightnessOffset() const {
  auto it = description_.procAmp.find(VideoProcAmp_Brightness);
  if (it == description_.procAmp.end()) return 0;
  std::lock_guard<std::mutex> lock(shared_->mutex);
  const ControlState& state = shared_->procAmp[VideoProcAmp_Brightness];
  return state.autoMode ? 0 : state.value - it->second.range.defaultValue;
}

BgrPicture VirtualDevice::PictureFor(int64_t n, int width, int height) {
  BgrPicture picture;
  if (!description_.pictures.empty()) {
    // Each picture is held for framesPerPicture frames and the list then repeats: with 30 frames
    // each and 3 pictures, frame 95 gives 95 / 30 = 3, and 3 % 3 = 0, the first picture.
    size_t index = static_cast<size_t>(n / description_.framesPerPicture) % description_.pictures.size();
    if (auto source = LoadPicture(description_.pictures[index]))
      picture = ScalePicture(*source, width, height, description_.fit);
  }
  // Also the fallback when a picture can't be loaded or scaling yields no pixels, so a missing
  // file doesn't end the stream.
  if (picture.pixels.empty()) picture = RenderPattern(width, height, description_.pattern, n);
  ShiftBrightness(&picture, BrightnessOffset());
  return picture;
}

HRESULT VirtualDevice::Start(PinKind pin, const StreamFormat& format, StreamSink* sink) {
  if (!sink) return E_POINTER;
  Stream& stream = pin == PinKind::kStill ? still_ : capture_;
  if (stream.running()) return VFW_E_WRONG_STATE;
  if (pin == PinKind::kStill && description_.stills.empty()) return VFW_E_NOT_FOUND;
  // The capture pin is claimed across handles through the shared state. The still pin skips this
  // and can run without a capture stream.
  if (pin == PinKind::kCapture) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->present) return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    // Counted before the busy check, so a start that fails on request never claims the camera.
    // With runFailures at 1, the first start fails and the next goes on.
    if (shared_->runsFailed < description_.faults.runFailures) {
      ++shared_->runsFailed;
      WARN("virtual camera %s: stream start %d fails as asked", description_.name.c_str(),
           shared_->runsFailed);
      return HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
    }
    if (shared_->captureBusy) return HRESULT_FROM_WIN32(ERROR_BUSY);
    shared_->captureBusy = true;
  }
  {
    // Everything the loop reads is set before its thread exists. A stopping flag left from the
    // last run would end the new loop at once, and old still requests would produce pictures
    // nobody asked for in this run.
    std::lock_guard<std::mutex> lock(mutex_);
    stream.format = format;
    stream.sink = sink;
    stream.stopping = false;
    if (pin == PinKind::kCapture) lost_ = false;
    if (pin == PinKind::kStill) stillRequests_.clear();
  }
  // From here the thread is joinable, which is what running() reports.
  stream.thread = std::thread(pin == PinKind::kStill ? &VirtualDevice::StillLoop
                                                     : &VirtualDevice::CaptureLoop,
                              this);
  return S_OK;
}

// Sets the flag, wakes the loops and joins. A sink must not call this from its own stream's
// callback, because the thread would then be joining itself. Stopping an idle pin returns S_FALSE
// and changes nothing.
HRESULT VirtualDevice::Stop(PinKind pin) {
  Stream& stream = pin == PinKind::kStill ? still_ : capture_;
  if (!stream.running()) return S_FALSE;
  {
    // Released before the join, since the loop needs this mutex to see the flag.
    std::lock_guard<std::mutex> lock(mutex_);
    stream.stopping = true;
  }
  wake_.notify_all();
  stream.thread.join();
  // Given back only after the join, so another handle can't start while this one may still be
  // delivering frames.
  if (pin == PinKind::kCapture) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->captureBusy = false;
  }
  return S_OK;
}

HRESULT VirtualDevice::TriggerStill() {
  if (!still_.running()) return VFW_E_NOT_RUNNING;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stillRequests_.push_back(true);
  }
  // Both loops wait on this one condition, so all are woken and each checks its own predicate.
  wake_.notify_all();
  return S_OK;
}

bool VirtualDevice::WaitUntil(const Stream& stream, Clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked even when the time has already passed, so a loop that runs late still
  // notices a stop.
  return !wake_.wait_until(lock, until, [&stream] { return stream.stopping; });
}

void VirtualDevice::WaitForStop(const Stream& stream) {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [&stream] { return stream.stopping; });
}

// Runs on the capture thread. lost_ silences this handle's still stream, while the shared flag
// hides the camera from listing and makes new opens and capture starts fail.
void VirtualDevice::LoseDevice() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    lost_ = true;
  }
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->present = false;
  }
  WARN("virtual camera %s: device lost as asked", description_.name.c_str());
  capture_.sink->OnDeviceLost(true);
  // A negative delay means the camera doesn't come back. After a return lost_ stays set, so stills
  // on this handle resume only once capture is started again.
  if (description_.faults.deviceBackAfterMs >= 0) {
    auto back = Clock::now() + std::chrono::milliseconds(description_.faults.deviceBackAfterMs);
    if (!WaitUntil(capture_, back)) return;
    {
      std::lock_guard<std::mutex> lock(shared_->mutex);
      shared_->present = true;
    }
    capture_.sink->OnDeviceLost(false);
  }
}

void VirtualDevice::CaptureLoop() {
  const StreamCap cap = capture_.format.cap;
  // In units of 100 ns, hence the factor below: 333333 becomes 33,333,300 ns, about 30 frames a
  // second. An interval of zero or less falls back to the shortest one the format offers.
  const REFERENCE_TIME interval =
      capture_.format.interval > 0 ? capture_.format.interval : cap.minInterval;
  const auto period = std::chrono::nanoseconds(interval * 100);
  const bool moving = description_.pictures.empty() && description_.pattern == Pattern::kMoving;
  const FaultDescription& faults = description_.faults;

  FrameEncoder encoder;
  std::vector<uint8_t> frame;
  int64_t cachedIndex = -1;
  int cachedOffset = 0;
  auto next = Clock::now();
  for (int64_t n = 0;; ++n) {
    if (!WaitUntil(capture_, next)) return;
    int64_t pictureIndex =
        description_.pictures.empty() ? 0 : n / description_.framesPerPicture % static_cast<int64_t>(description_.pictures.size());
    int offset = BrightnessOffset();
    // Encoding is skipped while the picture and brightness stay the same, and the old bytes are
    // sent again. The moving pattern differs by frame number and so is encoded each time.
    if (moving || pictureIndex != cachedIndex || offset != cachedOffset || frame.empty()) {
      BgrPicture picture = PictureFor(n, cap.width, cap.height);
      if (!encoder.Encode(picture, cap.subtype, &frame)) {
        capture_.sink->OnStreamError(E_FAIL);
        // The thread stays parked after an error, and the camera stays busy until Stop is called.
        WaitForStop(capture_);
        return;
      }
      cachedIndex = pictureIndex;
      cachedOffset = offset;
    }
    // Relaxed order is enough because only the number is shared; the still loop renders its own
    // pixels.
    captureFrame_.store(n, std::memory_order_relaxed);
    // Times come from the frame count, not the clock, so they stay evenly spaced even when
    // delivery is late.
    capture_.sink->OnFrame(frame.data(), frame.size(), n * interval, (n + 1) * interval);

    // Equality makes this fire once: with 5 it queues a still after frame index 4. The false entry
    // marks it as not asked for by a trigger.
    if (faults.stillUnrequestedAfterFrames >= 0 && n + 1 == faults.stillUnrequestedAfterFrames) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        stillRequests_.push_back(false);
      }
      wake_.notify_all();
    }
    if (faults.streamErrorAfterFrames >= 0 && n + 1 >= faults.streamErrorAfterFrames) {
      WARN("virtual camera %s: stream fails as asked", description_.name.c_str());
      capture_.sink->OnStreamError(HRESULT_FROM_WIN32(ERROR_GEN_FAILURE));
      WaitForStop(capture_);
      return;
    }
    if (faults.deviceLostAfterFrames >= 0 && n + 1 >= faults.deviceLostAfterFrames) {
      LoseDevice();
      WaitForStop(capture_);
      return;
    }
    // Counted from the planned time, so small delays don't add up. With a period of 33 ms, being
    // 20 ms behind keeps the schedule, while 40 ms behind restarts it from now.
    next += period;
    // A late frame does not make the camera burst to catch up.
    auto now = Clock::now();
    if (next < now - period) next = now;
  }
}

void VirtualDevice::StillLoop() {
  const StreamCap cap = still_.format.cap;
  FrameEncoder encoder;
  std::vector<uint8_t> frame;
  int64_t n = 0;
  for (;;) {
    bool requested;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return still_.stopping || !stillRequests_.empty(); });
      // Checked before the queue, so requests still waiting at a stop are dropped.
      if (still_.stopping) return;
      requested = stillRequests_.front();
      stillRequests_.pop_front();
      // The request is already popped here; left in the queue it would keep the wait condition
      // true and the loop would spin.
      if (lost_) continue;
    }
    // Only triggered stills go unanswered; one queued by the capture loop is still delivered.
    if (requested && description_.faults.stillNeverAnswers) {
      WARN("virtual camera %s: still trigger left unanswered as asked", description_.name.c_str());
      continue;
    }
    BgrPicture picture =
        PictureFor(captureFrame_.load(std::memory_order_relaxed), cap.width, cap.height);
    if (!encoder.Encode(picture, cap.subtype, &frame)) {
      still_.sink->OnStreamError(E_FAIL);
      continue;
    }
    // Stills are stamped one second apart by their count, not by when they were taken. A failed
    // encode doesn't advance it.
    still_.sink->OnFrame(frame.data(), frame.size(), n * UNITS, (n + 1) * UNITS);
    ++n;
  }
}

}  // namespace virtualcam
}  // namespace capture
}  // namespace w32

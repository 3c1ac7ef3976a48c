/*
 * Records what the connected inputs receive into one ASF file, encoding each input as the matching
 * stream of the profile asks. Leaving the stopped state opens the encoders and the file, running
 * starts the clock, and stopping flushes and closes. A video sample waits for its time on that
 * clock while audio passes straight on; both are then encoded under recordingLock_. The filter
 * lock covers pins, profile and file name, and timeLock_ covers the clock. A stop must end the
 * waits before it closes the recording.
 */
#include "capture/record/asf_writer_filter.h"

#include "capture/debug.h"
#include "capture/record/pcm_resampler.h"
#include "fs/fs_util.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/capture_guids.h>
#include <w32/com/runtime.h>

#include <cstring>

namespace w32 {
namespace capture {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// Null unless the format GUID, the pointer and the size all agree, so a non-null result has a
// complete header to read.
const VIDEOINFOHEADER* VideoHeaderOf(const AM_MEDIA_TYPE& type) {
  if (!IsEqualGUID(type.formattype, FORMAT_VideoInfo) || !type.pbFormat ||
      type.cbFormat < sizeof(VIDEOINFOHEADER))
    return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
}

// A block without the final WORD, cbSize, is accepted, so callers must not read cbSize without
// checking cbFormat first.
const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& type) {
  if (!IsEqualGUID(type.formattype, FORMAT_WaveFormatEx) || !type.pbFormat ||
      type.cbFormat < sizeof(WAVEFORMATEX) - sizeof(WORD))
    return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

// Whether the writer can write this stream of a profile.
bool StreamWritable(const WmStreamConfig& stream) {
  if (IsEqualGUID(stream.majortype(), MEDIATYPE_Video)) {
    const VIDEOINFOHEADER* video = VideoHeaderOf(stream.mediaType().get());
    // A negative height marks a top-down image and is valid, so only zero is refused.
    return video && video->bmiHeader.biWidth > 0 && video->bmiHeader.biHeight != 0;
  }
  if (IsEqualGUID(stream.majortype(), MEDIATYPE_Audio)) {
    const WAVEFORMATEX* wave = WaveFormatOf(stream.mediaType().get());
    return wave && wave->nSamplesPerSec > 0 && (wave->nChannels == 1 || wave->nChannels == 2);
  }
  return false;
}

}  // namespace

// A default profile gives the filter its pins before anyone configures it.
AsfWriterFilter::AsfWriterFilter()
    : BaseFilter<IFileSinkFilter, IConfigAsfWriter>(CLSID_WMAsfWriter),
      profile_(WmProfile::MakeDefault()) {
  BuildPins();
}

// Encoders are dropped without a flush here; OnStop does that. Releasing the file still finishes
// it through its own destructor.
AsfWriterFilter::~AsfWriterFilter() {
  std::lock_guard<std::mutex> lock(recordingLock_);
  outputs_.clear();
  file_.reset();
}

// Rebuilds the pins from profile_, which must be set beforehand. Numbers run separately for each
// kind: streams of audio, video, audio become "Audio Input 01", "Video Input 01" and "Audio Input
// 02". Each pin keeps its stream's index in the profile, and later lookups rely on it.
void AsfWriterFilter::BuildPins() {
  for (auto& pin : inputs_) retired_.push_back(std::move(pin));
  inputs_.clear();
  int audioCount = 0, videoCount = 0;
  const auto& streams = profile_->streams();
  for (size_t i = 0; i < streams.size(); ++i) {
    bool audio = IsEqualGUID(streams[i]->majortype(), MEDIATYPE_Audio);
    int n = audio ? ++audioCount : ++videoCount;
    wchar_t name[32];
    std::swprintf(name, 32, audio ? L"Audio Input %02d" : L"Video Input %02d", n);
    inputs_.push_back(std::make_unique<AsfWriterInput>(this, name, i, audio));
  }
}

int AsfWriterFilter::PinCount() {
  Guard lock(Lock());
  return static_cast<int>(inputs_.size());
}

PinBase* AsfWriterFilter::PinAt(int index) {
  Guard lock(Lock());
  if (index < 0 || static_cast<size_t>(index) >= inputs_.size()) return nullptr;
  return inputs_[static_cast<size_t>(index)].get();
}

// Only the name is stored; the file itself is created when the filter leaves the stopped state.
STDMETHODIMP AsfWriterFilter::SetFileName(LPCOLESTR file, const AM_MEDIA_TYPE*) {
  if (!file) return E_POINTER;
  if (!*file) return E_INVALIDARG;
  Guard lock(Lock());
  if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
  fileName_ = file;
  return S_OK;
}

// The caller frees the returned name with CoTaskMemFree. With no name set, the result is S_OK and
// a null string, and the type is still filled in.
STDMETHODIMP AsfWriterFilter::GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) {
  if (!file) return E_POINTER;
  Guard lock(Lock());
  *file = nullptr;
  if (type) {
    std::memset(type, 0, sizeof *type);
    type->majortype = MEDIATYPE_Stream;
    type->subtype = MEDIASUBTYPE_Asf;
  }
  if (fileName_.empty()) return S_OK;
  // One extra character for the terminator: "a.asf" needs room for six.
  size_t bytes = (fileName_.size() + 1) * sizeof(wchar_t);
  *file = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!*file) return E_OUTOFMEMORY;
  std::memcpy(*file, fileName_.c_str(), bytes);
  return S_OK;
}

// The system's numbered and named profile lists are not kept here.
STDMETHODIMP AsfWriterFilter::ConfigureFilterUsingProfileId(DWORD) {
  FIXME("system profile ids");
  return E_NOTIMPL;
}
// The output is cleared although the call is refused, so the caller has no indeterminate value to
// read.
STDMETHODIMP AsfWriterFilter::GetCurrentProfileId(DWORD* id) {
  if (!id) return E_POINTER;
  *id = 0;
  return E_NOTIMPL;
}
STDMETHODIMP AsfWriterFilter::ConfigureFilterUsingProfileGuid(REFGUID) {
  FIXME("system profile guids");
  return E_NOTIMPL;
}
STDMETHODIMP AsfWriterFilter::GetCurrentProfileGuid(GUID* guid) {
  if (!guid) return E_POINTER;
  *guid = GUID_NULL;
  return E_NOTIMPL;
}

// The pins are replaced, so the filter must be stopped and none may be connected. All checks come
// before profile_ changes, so a refused profile leaves the old one and its pins in place.
STDMETHODIMP AsfWriterFilter::ConfigureFilterUsingProfile(IWMProfile* profile) {
  if (!profile) return E_POINTER;
  Guard lock(Lock());
  if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
  for (auto& pin : inputs_)
    if (pin->IsConnected()) return VFW_E_ALREADY_CONNECTED;
  ComPtr<WmProfile> copy = WmProfile::CopyOf(profile);
  if (!copy || copy->streams().empty()) return E_INVALIDARG;
  for (const ComPtr<WmStreamConfig>& stream : copy->streams())
    if (!StreamWritable(*stream.Get())) return E_INVALIDARG;
  // Must precede BuildPins, which reads the streams from profile_.
  profile_ = copy;
  BuildPins();
  TRACE("profile with %zu streams", profile_->streams().size());
  return S_OK;
}

// Detach passes the clone's reference to the caller, who has to release it.
STDMETHODIMP AsfWriterFilter::GetCurrentProfile(IWMProfile** profile) {
  if (!profile) return E_POINTER;
  Guard lock(Lock());
  *profile = profile_->Clone().Detach();
  return S_OK;
}

STDMETHODIMP AsfWriterFilter::SetIndexMode(BOOL index) {
  indexMode_ = index;
  return S_OK;
}

STDMETHODIMP AsfWriterFilter::GetIndexMode(BOOL* index) {
  if (!index) return E_POINTER;
  *index = indexMode_;
  return S_OK;
}

HRESULT AsfWriterFilter::CheckInputType(size_t stream, const AM_MEDIA_TYPE& type) {
  Guard lock(Lock());
  // A retired pin keeps its old index, which can lie beyond the end of a shorter new profile.
  if (stream >= profile_->streams().size()) return VFW_E_TYPE_NOT_ACCEPTED;
  if (IsEqualGUID(profile_->streams()[stream]->majortype(), MEDIATYPE_Video)) {
    VideoInputFormat format;
    // Any video layout VideoInputFormat can read is accepted; its size is not compared with the
    // profile's here.
    return VideoInputFormat::FromMediaType(type, &format) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  const WAVEFORMATEX* wave = WaveFormatOf(type);
  bool pcm = IsEqualGUID(type.majortype, MEDIATYPE_Audio) &&
             IsEqualGUID(type.subtype, MEDIASUBTYPE_PCM) && wave &&
             wave->wFormatTag == WAVE_FORMAT_PCM && PcmResampler::CanRead(*wave);
  return pcm ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Builds everything in locals and moves it into the members last, so an early return leaves no
// half-open recording. An abandoned AsfFile removes its file if the header was never written.
HRESULT AsfWriterFilter::OpenRecording() {
  if (fileName_.empty()) {
    WARN("no file name");
    return E_UNEXPECTED;
  }
  std::vector<Output> outputs;
  for (auto& pin : inputs_) {
    if (!pin->IsConnected()) continue;
    // An end mark left from an earlier recording would make AllInputsEnded count this input as
    // finished at once.
    pin->ResetEnd();
    Output out;
    out.input = pin.get();
    // The profile's stream says what to write; the connection type says what will arrive.
    const WmStreamConfig& stream = *profile_->streams()[pin->stream()].Get();
    const AM_MEDIA_TYPE& connection = pin->ConnectionType().get();
    if (pin->audio()) {
      const WAVEFORMATEX* wanted = WaveFormatOf(stream.mediaType().get());
      const WAVEFORMATEX* input = WaveFormatOf(connection);
      if (!wanted || !input) return VFW_E_INVALIDMEDIATYPE;
      AudioEncoder::Settings settings;
      settings.rate = static_cast<int>(wanted->nSamplesPerSec);
      settings.channels = wanted->nChannels;
      // Without a stream bitrate, the byte rate is converted to bits: 8000 bytes a second gives
      // 64000.
      settings.bitrate = static_cast<int>(stream.bitrate() ? stream.bitrate() : wanted->nAvgBytesPerSec * 8);
      out.audio = std::make_unique<AudioEncoder>();
      HRESULT hr = out.audio->Open(settings, *input);
      if (FAILED(hr)) return hr;
    } else {
      const VIDEOINFOHEADER* wanted = VideoHeaderOf(stream.mediaType().get());
      if (!wanted || !VideoInputFormat::FromMediaType(connection, &out.videoFormat))
        return VFW_E_INVALIDMEDIATYPE;
      VideoEncoder::Settings settings;
      settings.width = wanted->bmiHeader.biWidth;
      // The encoder takes a plain size, so a top-down height of -480 becomes 480.
      settings.height = wanted->bmiHeader.biHeight < 0 ? -wanted->bmiHeader.biHeight
                                                       : wanted->bmiHeader.biHeight;
      // UNITS is one second in 100 ns units, so the fallback is a tenth of a second per frame.
      settings.frameTime = wanted->AvgTimePerFrame > 0 ? wanted->AvgTimePerFrame : UNITS / 10;
      settings.bitrate = static_cast<int>(stream.bitrate() ? stream.bitrate() : wanted->dwBitRate);
      out.video = std::make_unique<VideoEncoder>();
      HRESULT hr = out.video->Open(settings);
      if (FAILED(hr)) return hr;
    }
    outputs.push_back(std::move(out));
  }
  if (outputs.empty()) {
    WARN("no input connected");
    return VFW_E_NOT_CONNECTED;
  }
  // The encoders open first: a format they refuse then leaves an existing file untouched, and
  // AddStream needs an opened encoder to copy its parameters from.
  auto file = std::make_unique<AsfFile>();
  HRESULT hr = file->Open(fs::HostPathOf(fileName_.c_str()));
  if (FAILED(hr)) return hr;
  for (Output& out : outputs) {
    out.fileStream = file->AddStream(out.video ? out.video->context() : out.audio->context());
    if (out.fileStream < 0) return E_FAIL;
  }
  hr = file->Begin();
  if (FAILED(hr)) return hr;
  // Until this point Receive finds no output and drops samples.
  std::lock_guard<std::mutex> lock(recordingLock_);
  file_ = std::move(file);
  outputs_ = std::move(outputs);
  return S_OK;
}

// The encoders are flushed while the file can still take packets, then the trailer is written,
// then both are released. A failure does not cut this short; the first one is returned.
HRESULT AsfWriterFilter::CloseRecording() {
  std::lock_guard<std::mutex> lock(recordingLock_);
  if (!file_) return S_OK;
  HRESULT result = S_OK;
  for (Output& out : outputs_) {
    AsfFile* file = file_.get();
    const AVCodecContext* codec = out.video ? out.video->context() : out.audio->context();
    int index = out.fileStream;
    // The sink holds raw pointers, which stay valid because recordingLock_ is held throughout.
    PacketSink sink = [file, index, codec](AVPacket* packet) { return file->Write(index, packet, codec); };
    HRESULT hr = out.video ? out.video->Flush(sink) : out.audio->Flush(sink);
    if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  }
  HRESULT hr = file_->Finish();
  if (FAILED(hr) && SUCCEEDED(result)) result = hr;
  outputs_.clear();
  file_.reset();
  return result;
}

// From stopped, stream time starts at zero. From running, it freezes at the current value.
HRESULT AsfWriterFilter::OnPause(FILTER_STATE from) {
  if (from == State_Stopped) {
    HRESULT hr = OpenRecording();
    if (FAILED(hr)) {
      ERR("cannot record to %ls: 0x%08x", fileName_.c_str(), static_cast<unsigned>(hr));
      return hr;
    }
    std::lock_guard<std::mutex> lock(timeLock_);
    active_ = true;
    running_ = false;
    pausedAt_ = 0;
  } else {
    std::lock_guard<std::mutex> lock(timeLock_);
    // Must be read before running_ is cleared, or StreamTimeLocked would return the previous
    // pausedAt_.
    pausedAt_ = StreamTimeLocked();
    running_ = false;
  }
  // A video sample sleeping until its due time has to wake and see that the clock has stopped.
  timeChanged_.notify_all();
  return S_OK;
}

HRESULT AsfWriterFilter::OnRun() {
  {
    std::lock_guard<std::mutex> lock(timeLock_);
    // The start is moved back by the time already played. With pausedAt_ at 20000000 (2 s),
    // runStart_ is two seconds ago and stream time continues from 2 s.
    runStart_ = Clock::now() - std::chrono::microseconds(pausedAt_ / 10);
    running_ = true;
  }
  timeChanged_.notify_all();
  // The streams may have ended while paused.
  if (AllInputsEnded()) NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

HRESULT AsfWriterFilter::OnStop() {
  {
    std::lock_guard<std::mutex> lock(timeLock_);
    // Cleared before closing, so that waiting video samples give up with VFW_E_WRONG_STATE instead
    // of staying blocked.
    active_ = false;
    running_ = false;
  }
  timeChanged_.notify_all();
  // Waits on recordingLock_ for a sample that is being encoded.
  HRESULT hr = CloseRecording();
  if (FAILED(hr)) ERR("closing %ls: 0x%08x", fileName_.c_str(), static_cast<unsigned>(hr));
  return hr;
}

// The caller holds timeLock_. The clock is read in microseconds, and ten 100 ns units make one.
REFERENCE_TIME AsfWriterFilter::StreamTimeLocked() const {
  if (!running_) return pausedAt_;
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - runStart_);
  return static_cast<REFERENCE_TIME>(elapsed.count()) * 10;
}

// flushing_ is set outside timeLock_. Taking the lock once ensures a waiter is either before its
// check of the flag or already asleep; otherwise the notification could fall between the two and
// be lost.
void AsfWriterFilter::WakeWaiters() {
  { std::lock_guard<std::mutex> lock(timeLock_); }
  timeChanged_.notify_all();
}

// S_FALSE means a flush and VFW_E_WRONG_STATE a stop. Every wake-up repeats all checks, since it
// may be spurious or come from a state change.
HRESULT AsfWriterFilter::WaitForTime(AsfWriterInput* input, REFERENCE_TIME start) {
  std::unique_lock<std::mutex> lock(timeLock_);
  for (;;) {
    if (input->flushing()) return S_FALSE;
    if (!active_) return VFW_E_WRONG_STATE;
    if (running_) {
      // Computed anew on each pass because a pause and run move runStart_. A start of 5000000 is
      // due half a second after it; a late sample passes at once.
      auto due = runStart_ + std::chrono::microseconds(start / 10);
      if (Clock::now() >= due) return S_OK;
      timeChanged_.wait_until(lock, due);
    } else {
      timeChanged_.wait(lock);
    }
  }
}

// The caller holds recordingLock_, and the pointer is good only while it does. Null means the
// input has no part in the current recording.
AsfWriterFilter::Output* AsfWriterFilter::OutputOf(AsfWriterInput* input) {
  for (Output& out : outputs_)
    if (out.input == input) return &out;
  return nullptr;
}

HRESULT AsfWriterFilter::Receive(AsfWriterInput* input, IMediaSample* sample) {
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) return E_POINTER;
  LONG length = sample->GetActualDataLength();
  REFERENCE_TIME start = 0, stop = 0;
  bool timed = SUCCEEDED(sample->GetTime(&start, &stop));

  REFERENCE_TIME now;
  if (input->audio()) {
    // A live audio input is not held: it keeps its own pace.
    std::lock_guard<std::mutex> lock(timeLock_);
    // Audio arriving while paused is dropped. Otherwise it is stamped with its arrival time, not
    // with the sample's own.
    if (!running_) return S_OK;
    now = StreamTimeLocked();
  } else {
    if (!timed) {
      std::lock_guard<std::mutex> lock(timeLock_);
      // An untimed video sample is due immediately when running; while paused it waits for the
      // run.
      start = StreamTimeLocked();
    }
    HRESULT hr = WaitForTime(input, start);
    // A flush or stop goes back to the caller as it is, and the sample is not written.
    if (hr != S_OK) return hr;
    now = start;
  }

  // Taken only after the wait. Held during it, this lock would block the audio inputs and the
  // closing of the file.
  std::lock_guard<std::mutex> lock(recordingLock_);
  Output* out = OutputOf(input);
  // A stop may have closed the recording since the wait ended.
  if (!out || !file_) return S_OK;
  AsfFile* file = file_.get();
  int index = out->fileStream;
  const AVCodecContext* codec = out->video ? out->video->context() : out->audio->context();
  PacketSink sink = [file, index, codec](AVPacket* packet) { return file->Write(index, packet, codec); };
  HRESULT hr = out->video
                   ? out->video->Encode(data, static_cast<size_t>(length), out->videoFormat, now, sink)
                   : out->audio->Encode(data, static_cast<size_t>(length), now, sink);
  if (FAILED(hr)) {
    WARN("sample not written: 0x%08x", static_cast<unsigned>(hr));
    NotifyEvent(EC_ERRORABORT, hr, 0);
  }
  // A dropped or refused sample does not stop the stream.
  return S_OK;
}

// False when nothing is connected, so a filter without inputs does not report completion.
bool AsfWriterFilter::AllInputsEnded() {
  bool any = false;
  for (auto& pin : inputs_) {
    if (!pin->IsConnected()) continue;
    if (!pin->ended()) return false;
    any = true;
  }
  return any;
}

// A renderer completes when every connected input has ended. The state is
// read under the lock the run takes, so an end that comes while paused is
// reported once, by the run.
void AsfWriterFilter::InputEnded() {
  bool complete;
  {
    Guard lock(Lock());
    complete = AllInputsEnded() && State() == State_Running;
  }
  // Sent after the filter lock taken above is released.
  if (complete) NotifyEvent(EC_COMPLETE, S_OK, 0);
}

}  // namespace capture
}  // namespace w32

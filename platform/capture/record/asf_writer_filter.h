// The ASF writer filter (CLSID_WMAsfWriter): writes what its inputs
// receive into an ASF file through libavformat, one stream per input, as
// its Windows Media profile describes them (see <w32/capture/asf_writer.h>).
#pragma once

#include "capture/base_filter.h"
#include "capture/record/asf_file.h"
#include "capture/record/asf_writer_input.h"
#include "capture/record/audio_encoder.h"
#include "capture/record/video_encoder.h"
#include "capture/record/wm_profile.h"

#include <w32/capture/asf_writer.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace w32 {
namespace capture {

class AsfWriterFilter : public BaseFilter<IFileSinkFilter, IConfigAsfWriter> {
 public:
  AsfWriterFilter();
  ~AsfWriterFilter() override;

  int PinCount() override;
  PinBase* PinAt(int index) override;

  // IFileSinkFilter
  STDMETHODIMP SetFileName(LPCOLESTR file, const AM_MEDIA_TYPE* type) override;
  STDMETHODIMP GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override;
  // IConfigAsfWriter
  STDMETHODIMP ConfigureFilterUsingProfileId(DWORD id) override;
  STDMETHODIMP GetCurrentProfileId(DWORD* id) override;
  STDMETHODIMP ConfigureFilterUsingProfileGuid(REFGUID guid) override;
  STDMETHODIMP GetCurrentProfileGuid(GUID* guid) override;
  STDMETHODIMP ConfigureFilterUsingProfile(IWMProfile* profile) override;
  STDMETHODIMP GetCurrentProfile(IWMProfile** profile) override;
  STDMETHODIMP SetIndexMode(BOOL index) override;
  STDMETHODIMP GetIndexMode(BOOL* index) override;

  // From the input pins, on their streaming threads.
  HRESULT CheckInputType(size_t stream, const AM_MEDIA_TYPE& type);
  HRESULT Receive(AsfWriterInput* input, IMediaSample* sample);
  void InputEnded();
  void WakeWaiters();

 protected:
  HRESULT OnPause(FILTER_STATE from) override;
  HRESULT OnRun() override;
  HRESULT OnStop() override;

 private:
  using Clock = std::chrono::steady_clock;

  // What one recording needs from Pause to Stop.
  struct Output {
    AsfWriterInput* input;
    int fileStream = -1;
    VideoInputFormat videoFormat;
    std::unique_ptr<VideoEncoder> video;
    std::unique_ptr<AudioEncoder> audio;
  };

  void BuildPins();
  // Under the lock: some input is connected and every connected one ended.
  bool AllInputsEnded();
  HRESULT OpenRecording();
  HRESULT CloseRecording();
  Output* OutputOf(AsfWriterInput* input);
  // Blocks a video sample until its time has come; S_OK to write it.
  HRESULT WaitForTime(AsfWriterInput* input, REFERENCE_TIME start);
  REFERENCE_TIME StreamTimeLocked() const;

  ComPtr<WmProfile> profile_;
  std::vector<std::unique_ptr<AsfWriterInput>> inputs_;
  // Pins of an earlier profile: a caller may still hold a pointer.
  std::vector<std::unique_ptr<AsfWriterInput>> retired_;
  std::wstring fileName_;
  BOOL indexMode_ = TRUE;

  // Recording state, under recordingLock_.
  std::mutex recordingLock_;
  std::unique_ptr<AsfFile> file_;
  std::vector<Output> outputs_;

  // Stream time, under timeLock_.
  std::mutex timeLock_;
  std::condition_variable timeChanged_;
  bool active_ = false;   // paused or running
  bool running_ = false;
  Clock::time_point runStart_;
  REFERENCE_TIME pausedAt_ = 0;  // stream time when paused
};

}  // namespace capture
}  // namespace w32

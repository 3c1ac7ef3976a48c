// RecordingGraph: one recording of a slot's preview into an ASF file. A
// graph of the push source into the ASF writer, and, when the machine has
// an audio input, that device through an infinite pin tee into the
// writer's audio input.
#pragma once

#include "capture/record/recording_frames.h"

#include <w32/dshow.h>

class CPushPinVideo;

namespace mvcam {

class RecordingGraph {
 public:
  RecordingGraph() = default;
  ~RecordingGraph();
  RecordingGraph(const RecordingGraph&) = delete;
  RecordingGraph& operator=(const RecordingGraph&) = delete;

  // Builds and runs the graph: pictures from `display` at `frameRate` (at
  // least 1) into `path` at width x height. A recording still built is
  // stopped first. S_OK or the first failing step's error; after a failure
  // nothing of the graph is left.
  HRESULT Start(IRecordingFrames* display, const wchar_t* path, int width, int height,
                int frameRate);
  // Stops and releases the graph, which closes the file. S_FALSE (1) when
  // no graph was built, else the media control's answer.
  HRESULT Stop();
  // Whether a graph is built (between a successful Start and Stop).
  bool IsBuilt() const { return static_cast<bool>(control_); }
  // The push source's pin while built (for tests).
  CPushPinVideo* pin() const { return pin_; }

 private:
  HRESULT Build(IRecordingFrames* display, const wchar_t* path, int width, int height,
                int frameRate);
  void Release();

  w32::ComPtr<IGraphBuilder> graph_;
  w32::ComPtr<ICaptureGraphBuilder2> builder_;
  w32::ComPtr<IMediaControl> control_;
  w32::ComPtr<IBaseFilter> source_;
  CPushPinVideo* pin_ = nullptr;  // owned by source_
};

// The first audio input device that has a friendly name, bound to a
// filter; null when there is none.
w32::ComPtr<IBaseFilter> FirstAudioInput();

}  // namespace mvcam

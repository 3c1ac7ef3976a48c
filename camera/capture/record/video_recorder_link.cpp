// The device holder's recorder: a RecordingGraph whose pictures come from
// the holder's preview display (CShowVideoPro::ComposeForRecording).
#include "capture/display/show_video_pro.h"
#include "capture/holder/video_recorder.h"
#include "capture/record/recording_graph.h"

#include <memory>

namespace mvcam {

namespace {

class DisplayFrames : public IRecordingFrames {
 public:
  explicit DisplayFrames(CShowVideoPro* display) : display_(display) {}
  void ComposeForRecording(w32::Image* image) override { display_->ComposeForRecording(*image); }

 private:
  CShowVideoPro* const display_;
};

class DisplayRecorder : public IVideoRecorder {
 public:
  HRESULT Start(CShowVideoPro* display, const wchar_t* path, int width, int height, int frameRate) override {
    // The old graph lets go of its frames before they are replaced.
    if (graph_.IsBuilt()) graph_.Stop();
    frames_ = display ? std::make_unique<DisplayFrames>(display) : nullptr;
    return graph_.Start(frames_.get(), path, width, height, frameRate);
  }
  HRESULT Stop() override { return graph_.Stop(); }
  bool IsBuilt() const override { return graph_.IsBuilt(); }

 private:
  // Declared first: the graph's threads use the frames until it stops.
  std::unique_ptr<DisplayFrames> frames_;
  RecordingGraph graph_;
};

}  // namespace

std::unique_ptr<IVideoRecorder> NewVideoRecorder() { return std::make_unique<DisplayRecorder>(); }

}  // namespace mvcam

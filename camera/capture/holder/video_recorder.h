// What the device holder asks of a video recorder (the recording graph
// that writes what the preview display shows into a file). The recorder
// lives in its own component and joins through NewVideoRecorder.
#pragma once

#include <w32/hresult.h>
#include <w32/types.h>

#include <memory>

class CShowVideoPro;

namespace mvcam {

class IVideoRecorder {
 public:
  virtual ~IVideoRecorder() = default;
  // Builds and runs the recording; pictures come from the display's
  // ComposeForRecording. A recording still built is stopped first. S_OK
  // or the first failing step's error.
  virtual HRESULT Start(CShowVideoPro* display, const wchar_t* path, int width, int height,
                        int frameRate) = 0;
  // Stops and releases the graph: 1 when none was built, else the result
  // of stopping it.
  virtual HRESULT Stop() = 0;
  // Whether a graph is still built.
  virtual bool IsBuilt() const = 0;
};

// Defined by the recorder's component when it is in the build:
//   std::unique_ptr<IVideoRecorder> NewVideoRecorder() { return std::make_unique<RecordingGraph>(); }
std::unique_ptr<IVideoRecorder> NewVideoRecorder();

}  // namespace mvcam

// The session's slot holder over the device holder of the capture layer:
// each operation is the holder's, or the source's or display's that the
// holder owns.
#include "api/session/slot_holder.h"

#include "capture/holder/device_holder.h"

namespace mvcam {

namespace {

// Adapts the SlotHolder interface to one DeviceHolder, converting rectangles, flags and integer
// types on the way. Setters that configure the camera get their source through EnsureSource, so
// they do not depend on an earlier call having made one. Running and stopping use just the sources
// already there. Display calls look up the display each time and do nothing while it is null.
class DeviceSlotHolder : public SlotHolder {
 public:
  // The source kind is set before a caller can reach the holder, so any later EnsureSource call
  // comes after it.
  DeviceSlotHolder(int displayMode, int sourceKind) : holder_(displayMode) { holder_.SetSourceKind(sourceKind); }

  int Start(HWND parent, const wchar_t* vid, const wchar_t* pid, bool stillPin, const RECT& rect) override {
    // The four edges are passed, not a size: {10, 20, 650, 500} goes on as those numbers, not as
    // 640 x 480.
    return holder_.Start(parent, vid, pid, stillPin ? 1 : 0, rect.left, rect.top, rect.right, rect.bottom);
  }
  bool Run() override { return holder_.Run(); }

  int SourceKind() const override { return holder_.sourceKind(); }
  bool HasFrameSource() const override { return holder_.source() != nullptr; }
  void EnsureFrameSource() override { holder_.EnsureSource(); }
  void SetPreferMjpg(int mjpg) override {
    if (CVideoBaseClass* source = holder_.EnsureSource()) source->SetPreferMjpg(mjpg);
  }
  HRESULT SetSourceResolution(int width, int height) override {
    CVideoBaseClass* source = holder_.EnsureSource();
    return source ? source->SetResolution(width, height) : E_FAIL;
  }
  void GetResolution(int32_t& width, int32_t& height) override {
    // Starting from zero gives the caller 0 x 0 if the holder writes nothing; PreviewSize then
    // falls back to the slot's own size.
    int w = 0, h = 0;
    holder_.GetResolution(&w, &h);
    width = w;
    height = h;
  }
  bool RunSourceDroppingIdleSubImage() override {
    CVideoBaseClass* second = holder_.subImageSource();
    // A second source in any state but 2 is stopped before the main one runs. The result reports
    // the main source alone, and is false when there is none.
    if (second && second->GetState() != 2) holder_.StopSubImageSource();
    CVideoBaseClass* source = holder_.source();
    return source && source->Run();
  }
  void StopSources() override {
    if (CVideoBaseClass* second = holder_.subImageSource()) second->Stop();
    if (CVideoBaseClass* source = holder_.source()) source->Stop();
  }

  HRESULT StartSubImageSource(const wchar_t* vid, const wchar_t* pid, const RECT& box) override {
    return holder_.StartSubImageSource(vid, pid, box.left, box.top, box.right, box.bottom);
  }

  void HideOwnWindow() override {
    if (CShowVideoPro* display = holder_.display()) display->Show(false);
  }
  void SetOutlineMode(bool on, bool several, float areaFraction) override {
    if (CShowVideoPro* display = holder_.display()) display->SetOutlineMode(on, several, areaFraction);
  }
  void EnableCropBox(bool on) override {
    if (CShowVideoPro* display = holder_.display()) display->EnableCropBox(on);
  }
  bool GetCropRect(RECT& box) override { return holder_.GetCropRect(&box); }
  bool SetCropRect(int left, int top, int right, int bottom, int flag) override {
    return holder_.SetCropRect(left, top, right, bottom, flag);
  }
  void SetAngle(int degrees) override { holder_.SetAngle(degrees); }

  HRESULT StartRecording(const wchar_t* path, int width, int height, int frameRate) override {
    return holder_.StartRecording(path, width, height, frameRate);
  }
  HRESULT StopRecording() override { return holder_.StopRecording(); }
  void MoveDisplay(const RECT& rect) override {
    // MoveWindow takes no rectangle, so the new one has to be stored in the holder first.
    holder_.rect() = rect;
    holder_.MoveWindow();
  }

  cv::Mat GetDisplayFrame() override { return holder_.GetDisplayFrame(); }
  cv::Mat GetSourceFrame() override { return holder_.GetSourceFrame(); }
  // The pixels may still belong to the display: callers must only read them, as CopyPreviewImage
  // does.
  cv::Mat ShareDisplayFrame() override { return holder_.ShareDisplayFrame(); }
  cv::Size GetDisplayFrameSize() override { return holder_.GetDisplayFrameSize(); }
  cv::Mat GetComposedFrame() override { return holder_.GetComposedFrame(); }

  void EnableWheelZoom(int on) override {
    if (CShowVideoPro* display = holder_.display()) display->EnableWheelZoom(on);
  }
  void Zoom(int direction) override {
    // Only 1 passes true; 0, -1 and any other value pass false.
    if (CShowVideoPro* display = holder_.display()) display->Zoom(direction == 1);
  }
  // The source may move the value onto its range and step.
  HRESULT SetVideoProcAmp(int property, int32_t& value) override {
    CVideoBaseClass* source = holder_.EnsureSource();
    if (!source) return E_FAIL;
    // LONG and int32_t are distinct types, so the source gets the address of a local. The local is
    // copied back even when the call fails; without a source, value stays untouched.
    LONG adjusted = value;
    HRESULT hr = source->SetVideoProcAmp(property, &adjusted);
    value = adjusted;
    return hr;
  }
  HRESULT SetCameraControl(int property, int32_t value) override {
    CVideoBaseClass* source = holder_.EnsureSource();
    return source ? source->SetCameraControl(property, value) : E_FAIL;
  }

 private:
  DeviceHolder holder_;
};

}  // namespace

std::unique_ptr<SlotHolder> CreateSlotHolder(int displayMode, int sourceKind) {
  return std::make_unique<DeviceSlotHolder>(displayMode, sourceKind);
}

}  // namespace mvcam

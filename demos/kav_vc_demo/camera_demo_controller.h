// The camera demo's dialog logic: the dialog state, the letterboxed
// preview, the manual crop, the numbered saves and the call sequences of
// the standard camera interface on device and format changes. No UI code:
// it talks to its window through CameraDemoView.
#pragma once

#include "camera_demo_view.h"
#include "standard_camera.h"

#include <string>
#include <vector>

namespace kavvc {

// Where a w x h frame lands, letterboxed, in a W x H area, and how it is
// stretched there.
struct FramePlacement {
  DemoRect rect;
  StretchMode mode = StretchMode::kHalftone;
};
FramePlacement PlaceFrame(int frameWidth, int frameHeight, int areaWidth, int areaHeight);

class CkavvcdemoDlg {
 public:
  static constexpr int kPreviewPeriodMs = 30;
  static constexpr int kMaxMergeCount = 4;

  CkavvcdemoDlg(const StandardCamera& camera, CameraDemoView& view);

  void OnInitDialog();
  void OnTimer(int timerId);
  void OnCancel();

  // Radio groups: colour mode 0-3, crop mode 0-2, save type 0-3, merge mode 0-3.
  void OnColorMode(int mode);
  void OnCropMode(int mode);
  void OnSaveType(int type);
  void OnMergeMode(int mode);
  void OnRotate();
  // `alsoPdf`: the state of the "同时生成PDF文件" box.
  void OnSave(bool alsoPdf);

  void OnDeviceChanged(int selected);
  void OnFormatChanged(int selected);

  // Mouse in the preview area's client coordinates.
  void OnLButtonDown(DemoPoint p);
  void OnMouseMove(DemoPoint p);
  void OnLButtonUp(DemoPoint p);

  // Paints a frame letterboxed into the target and gives the painted rectangle.
  DemoRect DrawPreview(const DemoRect& target, const unsigned char* pixels, int w, int h);

  int device() const { return device_; }
  int format() const { return format_; }
  const std::vector<FormatInfo>& formats() const { return formats_; }
  int colorMode() const { return colorMode_; }
  int cropMode() const { return cropMode_; }
  int saveType() const { return saveType_; }
  int rotation() const { return rotation_; }
  int mergeCount() const { return mergeCount_; }
  int saveIndex() const { return saveIndex_; }
  const DemoRect& imageRect() const { return imageRect_; }
  const DemoRect& cropRect() const { return cropRect_; }
  bool capturing() const { return captured_; }
  int timerId() const { return timerId_; }

 private:
  void FillFormats();
  void ClearCrop() { cropRect_ = DemoRect(); }
  void SendCrop();
  void UpdateSaveButton();
  DemoRect Span(DemoPoint p) const;

  StandardCamera camera_;
  CameraDemoView& view_;

  int device_ = -1;
  int format_ = 0;
  std::vector<FormatInfo> formats_;
  int colorMode_ = 0;
  int cropMode_ = 1;
  int saveType_ = 0;
  int rotation_ = 0;
  int mergeMode_ = 0;
  int mergeCount_ = 1;
  int saveIndex_ = 0;
  std::string savedPaths_[kMaxMergeCount];
  DemoRect imageRect_;
  DemoPoint anchor_;
  DemoRect cropRect_;
  bool captured_ = false;
  int timerId_ = 0;
  std::vector<unsigned char> frame_;
};

}  // namespace kavvc

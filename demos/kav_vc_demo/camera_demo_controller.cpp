/*
 * Drives a camera preview window: it opens a device, paints frames on a timer, and turns button,
 * list and mouse events into camera calls and view updates. Each timer tick stores where the
 * picture was drawn in imageRect_, and the mouse handlers and SendCrop measure against that
 * rectangle. A device_ of -1 means no camera is in use, and ticks then do nothing. Saving runs in
 * rounds of mergeCount_ shots counted by saveIndex_, which must stay below mergeCount_ between
 * calls.
 */
#include "camera_demo_controller.h"

#include <w32/fs.h>
#include <w32/text.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kavvc {
namespace {

constexpr UINT kGbk = 936;

// The name may fill its array without a terminator, so strnlen bounds the read. An entry reads
// like "name @ 1600 x 1200".
std::wstring FormatEntry(const FormatInfo& f) {
  std::string name(f.name, strnlen(f.name, sizeof f.name));
  return w32::MultiByteToWide(name, kGbk) + L" @ " + std::to_wstring(f.width) + L" x " +
         std::to_wstring(f.height);
}

const char* Extension(int saveType) {
  switch (saveType) {
    case 0: return "bmp";
    case 2: return "png";
    case 3: return "tiff";
    default: return "jpg";
  }
}

// "sample.pdf" of the current folder, named in full: the camera library
// takes no bare file names.
std::string CurrentFolderPdf() {
  char full[MAX_PATH];
  // The call returns 0 on failure and the needed size when the buffer is too small, so only a
  // result between the two is a usable length.
  DWORD n = GetFullPathNameA("sample.pdf", sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? std::string(full, n) : std::string("sample.pdf");
}

}  // namespace

// Fits a w x h frame into W x H with its proportions kept, centred on the axis with room to spare.
// For 1600 x 1200 in 800 x 500, the full width would need a height of 600, so the height becomes
// 500, the width 1600 * 500 / 1200 = 666 and left (800 - 666) / 2 = 67. An empty frame gives the
// default placement.
FramePlacement PlaceFrame(int w, int h, int W, int H) {
  FramePlacement p;
  if (w <= 0 || h <= 0) return p;
  // The product is formed in long long because h * W could overflow an int.
  int fitted = static_cast<int>(static_cast<long long>(h) * W / w);
  int width, height;
  if (H < fitted) {
    height = H;
    width = static_cast<int>(static_cast<long long>(w) * H / h);
    p.rect.left = (W - width) / 2;
    p.rect.top = 0;
  } else {
    width = W;
    height = fitted;
    p.rect.left = 0;
    p.rect.top = (H - fitted) / 2;
  }
  p.rect.right = p.rect.left + width;
  p.rect.bottom = p.rect.top + height;
  // Only a frame enlarged in both directions gets kColorOnColor; a shrunk or same-size one gets
  // kHalftone.
  p.mode = (w < width && h < height) ? StretchMode::kColorOnColor : StretchMode::kHalftone;
  return p;
}

CkavvcdemoDlg::CkavvcdemoDlg(const StandardCamera& camera, CameraDemoView& view)
    : camera_(camera), view_(view) {}

// Without a device this returns before the timer starts. If devices exist but none opens, the
// setup still finishes and the timer runs, so a later OnDeviceChanged can bring up the preview.
void CkavvcdemoDlg::OnInitDialog() {
  int count = camera_.ListDevices();
  if (count == 0) {
    view_.ShowMessage(L"没有找到高拍仪，请接入设备后，重新运行本程序。", L"");
    return;
  }
  for (int i = 0; i < count; ++i) {
    const char* name = camera_.GetDeviceName(i);
    view_.AddDevice(std::to_wstring(i) + L" : " + w32::MultiByteToWide(name ? name : "", kGbk));
  }
  // The first device that opens is kept and the rest are not tried.
  for (int i = 0; i < count; ++i) {
    if (camera_.OpenCamera(i, nullptr)) {
      device_ = i;
      view_.SelectDevice(i);
      break;
    }
  }
  if (device_ < 0) {
    view_.ShowMessage(L"打开摄像头失败，请检查是否有程序占用了。", L"");
    device_ = -1;
    format_ = -1;
  } else {
    // Called with null for the count alone; formats_ must have that size before FillFormats passes
    // its buffer.
    int m = camera_.GetSupportedFormats(device_, nullptr);
    // A negative count is an internal failure of the library: no formats.
    if (m <= 0) {
      view_.ShowMessage(L"获取高拍仪预览格式失败。", L"");
      format_ = -1;
    } else {
      formats_.assign(static_cast<size_t>(m), FormatInfo{});
      FillFormats();
    }
  }
  cropMode_ = 1;
  camera_.SetPicDeskew(cropMode_);
  ClearCrop();
  UpdateSaveButton();
  view_.FocusSaveButton();
  timerId_ = view_.StartTimer(kPreviewPeriodMs);
}

// Fills the format records (already sized) and list 1001 from them.
void CkavvcdemoDlg::FillFormats() {
  int got = camera_.GetSupportedFormats(device_, formats_.data());
  // The second call may report fewer formats than the first. Dropping the surplus keeps list
  // positions equal to indexes in formats_, which OnFormatChanged relies on.
  if (got >= 0 && static_cast<size_t>(got) < formats_.size()) formats_.resize(static_cast<size_t>(got));
  for (const FormatInfo& f : formats_) view_.AddFormat(FormatEntry(f));
}

void CkavvcdemoDlg::OnTimer(int timerId) {
  if (timerId == 0 || timerId != timerId_ || device_ < 0) return;
  int size = camera_.GetSize();
  if (size <= 0) return;
  // The buffer is kept between ticks and resized only when the frame size changes.
  if (frame_.size() != static_cast<size_t>(size)) frame_.resize(static_cast<size_t>(size));
  if (camera_.GetPreviewImage(frame_.data(), 0) != 1) return;
  int w = camera_.GetWidth(), h = camera_.GetHeight();
  // The view reads w * h * 3 bytes: never more than the buffer holds.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h * 3 > size) return;
  DemoRect area{0, 0, view_.PreviewWidth(), view_.PreviewHeight()};
  imageRect_ = DrawPreview(area, frame_.data(), w, h);
  if (cropMode_ == 2) view_.DrawCropFrame(cropRect_);
}

// PlaceFrame works from a corner at 0, 0, so its result is shifted by the target's left and top
// before painting.
DemoRect CkavvcdemoDlg::DrawPreview(const DemoRect& target, const unsigned char* pixels, int w, int h) {
  FramePlacement p = PlaceFrame(w, h, target.Width(), target.Height());
  p.rect.left += target.left;
  p.rect.right += target.left;
  p.rect.top += target.top;
  p.rect.bottom += target.top;
  view_.PaintFrame(pixels, w, h, p.rect, p.mode);
  return p.rect;
}

void CkavvcdemoDlg::OnCancel() {
  view_.EndDialog();
  // The timer stops before the camera closes, so no later tick asks a closed camera for a frame.
  if (timerId_ != 0) {
    view_.KillTimer(timerId_);
    timerId_ = 0;
  }
  if (device_ != -1) camera_.CloseCamera();
}

void CkavvcdemoDlg::OnColorMode(int mode) {
  // Kept because OnDeviceChanged and OnFormatChanged send it again after reopening a camera.
  colorMode_ = mode;
  camera_.SetColorMode(mode);
}

void CkavvcdemoDlg::OnCropMode(int mode) {
  cropMode_ = mode;
  camera_.SetPicDeskew(mode == 1 ? 1 : 0);
  // Mode 2 is the hand-drawn crop: a rectangle left from an earlier drag is sent again, unless it
  // has no width.
  if (mode == 2 && cropRect_.right != cropRect_.left) SendCrop();
}

void CkavvcdemoDlg::OnSaveType(int type) { saveType_ = type; }

void CkavvcdemoDlg::OnMergeMode(int mode) {
  static constexpr int kCounts[] = {1, 2, 2, 4};
  if (mode < 0 || mode > 3) return;
  mergeMode_ = mode;
  mergeCount_ = kCounts[mode];
  // Brings the counter into the new round size: index 3 of a round of four becomes 3 % 2 = 1 in a
  // round of two.
  saveIndex_ %= mergeCount_;
  UpdateSaveButton();
}

void CkavvcdemoDlg::OnRotate() {
  rotation_ = (rotation_ + 90) % 360;
  view_.SetRotateButtonText(L"旋转图像(" + std::to_wstring(rotation_) + L"°)");
  camera_.SetRotate(rotation_);
  // The crop rectangle was drawn over the picture as it stood before the turn, so it is dropped.
  ClearCrop();
  view_.Repaint();
}

// Takes one shot of the round; the PDF is written only on the last one. With four shots, index 3
// and type 2, the file is D:\sample3.png, the index then reaches 4, merge.jpg is opened, the four
// paths go to the PDF if asked for, and the index wraps to 0.
void CkavvcdemoDlg::OnSave(bool alsoPdf) {
  char path[64];
  std::snprintf(path, sizeof path, "D:\\sample%d.%s", saveIndex_, Extension(saveType_));
  savedPaths_[saveIndex_] = path;
  std::wstring widePath = w32::MultiByteToWide(path, kGbk);
  view_.ShowMessage(widePath, L"图片保存路径：");
  if (camera_.SaveImage(path))
    view_.OpenFile(path);
  else
    view_.ShowMessage(L"图片保存失败：" + widePath, L"");
  ++saveIndex_;
  if (saveIndex_ == mergeCount_ && mergeCount_ > 1) view_.OpenFile("merge.jpg");
  if (alsoPdf && saveIndex_ == mergeCount_) {
    // A vector cannot hold bare arrays, so each path array is wrapped in a struct; the slots lie
    // one after another, as SaveToPDF takes them.
    struct Slot {
      char path[VISTREL_PATH_SLOT];
    };
    // Slot{} fills the paths with zeros, so the copy of at most VISTREL_PATH_SLOT - 1 characters
    // stays terminated.
    std::vector<Slot> slots(static_cast<size_t>(mergeCount_), Slot{});
    for (int i = 0; i < mergeCount_; ++i)
      std::strncpy(slots[static_cast<size_t>(i)].path, savedPaths_[i].c_str(), VISTREL_PATH_SLOT - 1);
    camera_.SaveToPDF(CurrentFolderPdf().c_str(), mergeCount_, reinterpret_cast<const char(*)[VISTREL_PATH_SLOT]>(slots.data()));
  }
  saveIndex_ %= mergeCount_;
  UpdateSaveButton();
}

// The old camera is closed before the new one is opened. An open failure and an empty format list
// share one exit, where the message tells them apart and the format list is emptied.
void CkavvcdemoDlg::OnDeviceChanged(int selected) {
  camera_.CloseCamera();
  device_ = selected;
  bool opened = camera_.OpenCamera(device_, nullptr) != 0;
  int m = opened ? camera_.GetSupportedFormats(device_, nullptr) : 0;
  if (opened && m > 0) {
    formats_.assign(static_cast<size_t>(m), FormatInfo{});
    view_.ClearFormats();
    FillFormats();
    view_.Repaint();
    view_.SetRotateButtonText(L"旋转图像(" + std::to_wstring(rotation_) + L"°)");
    cropMode_ = 1;
    camera_.SetPicDeskew(cropMode_);
    ClearCrop();
    camera_.SetColorMode(colorMode_);
    return;
  }
  view_.ShowMessage(opened ? L"获取高拍仪预览格式失败。" : L"打开摄像头失败。", L"");
  device_ = -1;
  format_ = -1;
  formats_.clear();
  view_.ClearFormats();
}

void CkavvcdemoDlg::OnFormatChanged(int selected) {
  // Only a listed format can be asked for.
  if (selected < 0 || static_cast<size_t>(selected) >= formats_.size()) return;
  format_ = selected;
  // The format reaches the camera only as an argument of OpenCamera, so a change means closing and
  // reopening the device, then sending deskew and colour mode again.
  camera_.CloseCamera();
  if (camera_.OpenCamera(device_, &formats_[static_cast<size_t>(format_)])) {
    cropMode_ = 1;
    camera_.SetPicDeskew(cropMode_);
    ClearCrop();
    camera_.SetColorMode(colorMode_);
    view_.Repaint();
    return;
  }
  view_.ShowMessage(L"打开摄像头失败，请检查是否有程序占用了。", L"");
  format_ = -1;
  device_ = -1;
}

// Orders the corners so that a drag in any direction gives left <= right and top <= bottom: from
// (50, 80) to (20, 100) it is 20, 80, 50, 100.
DemoRect CkavvcdemoDlg::Span(DemoPoint p) const {
  return DemoRect{std::min(anchor_.x, p.x), std::min(anchor_.y, p.y), std::max(anchor_.x, p.x),
                  std::max(anchor_.y, p.y)};
}

void CkavvcdemoDlg::OnLButtonDown(DemoPoint p) {
  if (cropMode_ != 2) return;
  anchor_ = p;
  // A drag starts only inside the drawn picture; captured_ stays set until the button is released.
  if (imageRect_.Contains(p)) {
    captured_ = true;
    cropRect_ = DemoRect{p.x, p.y, p.x, p.y};
  }
}

void CkavvcdemoDlg::OnMouseMove(DemoPoint p) {
  if (cropMode_ != 2 || !captured_) return;
  // Points outside the picture are ignored, so the rectangle keeps its last extent inside it.
  if (imageRect_.Contains(p)) cropRect_ = Span(p);
}

void CkavvcdemoDlg::OnLButtonUp(DemoPoint p) {
  if (cropMode_ != 2 || !captured_) return;
  if (imageRect_.Contains(p)) {
    cropRect_ = Span(p);
    SendCrop();
  }
  captured_ = false;
}

// Scales the crop rectangle from view to camera pixels. With the picture drawn 800 wide from x =
// 10 and a camera width of 1600, a left edge at 110 gives (110 - 10) * 1600 / 800 = 200. An empty
// imageRect_ returns early, which also avoids dividing by zero.
void CkavvcdemoDlg::SendCrop() {
  const DemoRect& img = imageRect_;
  if (img.Width() <= 0 || img.Height() <= 0) return;
  float W = static_cast<float>(camera_.GetWidth()), H = static_cast<float>(camera_.GetHeight());
  float iw = static_cast<float>(img.Width()), ih = static_cast<float>(img.Height());
  int x = static_cast<int>(static_cast<float>(cropRect_.left - img.left) * W / iw);
  int y = static_cast<int>(static_cast<float>(cropRect_.top - img.top) * H / ih);
  int width = static_cast<int>(static_cast<float>(cropRect_.Width()) * W / iw);
  int height = static_cast<int>(static_cast<float>(cropRect_.Height()) * H / ih);
  camera_.SetManualCropRect(x, y, width, height);
}

// The label shows the shots taken in this round, such as 1 / 4 after the first of four.
void CkavvcdemoDlg::UpdateSaveButton() {
  view_.SetSaveButtonText(L"保存 ( " + std::to_wstring(saveIndex_) + L" / " + std::to_wstring(mergeCount_) +
                          L" )");
}

}  // namespace kavvc

// A started slot as the worker threads see it: the frame and crop box of
// its holder's display. The session stops a slot's workers before the
// holder is released or set up again, so the holder outlives every call.
#pragma once

#include "api/face/slot_view.h"
#include "api/session/slot_holder.h"

namespace mvcam {

class HolderSlotView : public SlotView {
 public:
  explicit HolderSlotView(SlotHolder* holder) : holder_(holder) {}
  cv::Mat DisplayFrame() override { return holder_->GetDisplayFrame(); }
  bool SetCropRect(int left, int top, int right, int bottom, int flag) override {
    return holder_->SetCropRect(left, top, right, bottom, flag);
  }
  void EnableCropBox(bool on) override { holder_->EnableCropBox(on); }

 private:
  SlotHolder* holder_;
};

}  // namespace mvcam

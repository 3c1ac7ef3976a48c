// Page-change detection on the document camera.
#include "api/face/window_notifier.h"
#include "api/frame/error_codes.h"
#include "api/session/session.h"

namespace mvcam {

int CMVCameraInterfacePrivate::DetectDocPage(int device, int action, int rate) {
  if (device != 0 && device != 3) return err::kBadDevice;
  SlotHolder* holder = holders_[0].get();
  if (!holder) return err::kNotStarted;
  if (!pageDetect_) pageDetect_ = std::make_unique<PageChangeDetector>();
  switch (action) {
    case 0:
      StopPageDetection();
      return 0;
    case 1:
      // The holder is taken now; the thread stops before it goes.
      return pageDetect_->Start([holder] { return holder->GetDisplayFrame(); }, rate);
    case 2:
      return pageDetect_->Status();
    default:
      return err::kPageDetect;
  }
}

void CMVCameraInterfacePrivate::StopPageDetection() {
  if (pageDetect_) pageDetect_->Stop([] { DispatchPendingMessages(); });
}

}  // namespace mvcam

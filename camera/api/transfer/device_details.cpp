/*
 * Chooses the text for one requested detail from the camera's settings alone, without asking the
 * device.
 */
#include "api/transfer/device_details.h"

#include "api/frame/error_codes.h"

namespace mvcam {

int DeviceDetail(const DeviceSettings& camera, int kind, std::wstring* text) {
  const bool unknownModel = camera.modelType == kUnknownModelType;
  // A model type of -1 stands for no camera, which only the USB ids report as "unknown".
  const bool present = camera.modelType != -1;
  switch (kind) {
    case 0:
      *text = unknownModel ? L"未知品牌" : kProductBrand;
      return err::kOk;
    case 1:
      *text = unknownModel ? L"未知型号" : L"";
      return err::kOk;
    case 2:
      *text = present ? std::wstring(L"vid_") + camera.vid + L"_pid_" + camera.pid : L"unknown";
      return err::kOk;
    case 3:
      // The session learns no serial number from the camera.
      text->clear();
      return err::kOk;
    default:
      // The caller's text stays untouched here.
      return err::kBadDetailKind;
  }
}

}  // namespace mvcam

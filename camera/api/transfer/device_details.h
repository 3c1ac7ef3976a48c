// The texts M_GetDeviceDetails gives about the document camera.
#pragma once

#include "api/settings/device_settings.h"

#include <string>

namespace mvcam {

// The maker's name the brand text gives for the product's own cameras.
inline constexpr const wchar_t* kProductBrand = L"Velmora";
// Model type of cameras the library knows by their ids only.
constexpr int32_t kUnknownModelType = 301;

// Kind 0 brand, 1 model, 2 USB ids "vid_XXXX_pid_YYYY" ("unknown" without
// a document camera), 3 serial number (none is known: empty). 0, or 1500
// for any other kind.
int DeviceDetail(const DeviceSettings& documentCamera, int kind, std::wstring* text);

}  // namespace mvcam

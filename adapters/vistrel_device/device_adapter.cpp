/*
 * Forwards the camera calls to a library loaded at run time, through function pointers that Attach
 * looks up and Detach clears. While a pointer is null, its call answers kMissing, or null for a
 * device name, without leaving the adapter. OpenCamera stores the device number, and the calls
 * that act on an opened device read it back and pass it ahead of their own arguments. Listing,
 * names, formats and PDF writing do not use it.
 */
#include "device_adapter.h"

#include "vendor_library.h"

namespace vistrel_device {
namespace {

constexpr int kMissing = adapters::kMissingEntry;
constexpr WORD kCropRectOrdinal = 30;

// The slot's type decides the cast, so the compiler cannot notice a signature that differs from
// the library's. A name that is not found stores null, which the forwarding calls test for.
template <class Fn>
void Bind(HMODULE module, const char* name, Fn* slot) {
  *slot = reinterpret_cast<Fn>(GetProcAddress(module, name));
}

}  // namespace

std::string DeviceLibraryPath(const std::string& modulePath) {
  // For Z:\kit\camera4\vistrel.dll the name starts at index 15; for other.dll in that folder the
  // last backslash is at 14, so the cut is again at 15. With neither found, the cut is at 0 and
  // the bare file name remains.
  size_t at = modulePath.find("vistrel.dll");
  if (at == std::string::npos) {
    size_t slash = modulePath.find_last_of('\\');
    at = slash == std::string::npos ? 0 : slash + 1;
  }
  return modulePath.substr(0, at) + "kav.dll";
}

void DeviceAdapter::Attach(const std::string& path) {
  // Releases an earlier library first, so attaching twice does not leak it, and a failed load
  // leaves null pointers rather than old ones.
  Detach();
  // The altered search path lets the device library find its own
  // dependencies in its folder.
  module_ = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module_) return;
  Bind(module_, "kavListDevices", &listDevices_);
  Bind(module_, "kavGetDeviceName", &getDeviceName_);
  Bind(module_, "kavGetSupportedFormats", &getSupportedFormats_);
  Bind(module_, "kavOpenDevice", &openDevice_);
  Bind(module_, "kavCloseDevice", &closeDevice_);
  Bind(module_, "kavGetSize", &getSize_);
  Bind(module_, "kavGetHeight", &getHeight_);
  Bind(module_, "kavGetWidth", &getWidth_);
  Bind(module_, "kavGetPreviewImage", &getPreviewImage_);
  Bind(module_, "kavSetColorMode", &setColorMode_);
  Bind(module_, "kavSetRotate", &setRotate_);
  Bind(module_, "kavSetRotateCrop", &setRotateCrop_);
  // This entry is looked up by number: MAKEINTRESOURCEA carries the ordinal in the pointer
  // argument in place of a name.
  Bind(module_, MAKEINTRESOURCEA(kCropRectOrdinal), &setCropRect_);
  Bind(module_, "kavSaveImage", &saveImage_);
  Bind(module_, "kavSaveToPDF", &saveToPdf_);
}

void DeviceAdapter::Detach() {
  // Makes a repeated Detach harmless, such as the destructor's after an explicit one. device_ is
  // not reset here, so the number outlives the library.
  if (!module_) return;
  listDevices_ = nullptr;
  getDeviceName_ = nullptr;
  getSupportedFormats_ = nullptr;
  openDevice_ = nullptr;
  closeDevice_ = nullptr;
  getSize_ = getHeight_ = getWidth_ = nullptr;
  getPreviewImage_ = nullptr;
  setColorMode_ = setRotate_ = setRotateCrop_ = nullptr;
  setCropRect_ = nullptr;
  saveImage_ = nullptr;
  saveToPdf_ = nullptr;
  FreeLibrary(module_);
  module_ = nullptr;
}

int DeviceAdapter::ListDevices() { return listDevices_ ? listDevices_() : kMissing; }

const char* DeviceAdapter::GetDeviceName(int index) { return getDeviceName_ ? getDeviceName_(index) : nullptr; }

int DeviceAdapter::GetSupportedFormats(int index, FormatInfo* items) {
  return getSupportedFormats_ ? getSupportedFormats_(index, items) : kMissing;
}

int DeviceAdapter::OpenCamera(int index, const FormatInfo* format) {
  if (!openDevice_) return kMissing;
  // Stored before the library answers, so later calls address this device even if the open fails.
  // When the entry point is missing, the old number stays.
  device_ = index;
  return openDevice_(index, format);
}

int DeviceAdapter::CloseCamera() { return closeDevice_ ? closeDevice_(device_) : kMissing; }
int DeviceAdapter::GetSize() { return getSize_ ? getSize_(device_) : kMissing; }
int DeviceAdapter::GetWidth() { return getWidth_ ? getWidth_(device_) : kMissing; }
int DeviceAdapter::GetHeight() { return getHeight_ ? getHeight_(device_) : kMissing; }

int DeviceAdapter::GetPreviewImage(unsigned char* buffer, int flag) {
  return getPreviewImage_ ? getPreviewImage_(device_, buffer, flag) : kMissing;
}

int DeviceAdapter::SetColorMode(int mode) { return setColorMode_ ? setColorMode_(device_, mode) : kMissing; }
int DeviceAdapter::SetRotate(int degrees) { return setRotate_ ? setRotate_(device_, degrees) : kMissing; }
int DeviceAdapter::SetPicDeskew(int on) { return setRotateCrop_ ? setRotateCrop_(device_, on) : kMissing; }

int DeviceAdapter::SetManualCropRect(int x, int y, int width, int height) {
  return setCropRect_ ? setCropRect_(device_, x, y, width, height) : kMissing;
}

// The library takes a third argument that this interface has no parameter for, so 0 is always
// passed.
int DeviceAdapter::SaveImage(const char* path) { return saveImage_ ? saveImage_(device_, path, 0) : kMissing; }

int DeviceAdapter::SaveToPDF(const char* pdfPath, int count, const char files[][VISTREL_PATH_SLOT]) {
  return saveToPdf_ ? saveToPdf_(pdfPath, count, files) : kMissing;
}

}  // namespace vistrel_device

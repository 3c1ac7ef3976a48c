// CUSBCamra: the formats and resolutions a camera offers.
#include "capture/usbcamera/usb_camera.h"

#include <w32/com.h>

// A query about (id1, id2, index) uses this camera's own objects when they
// are that camera; a camera with nothing bound takes that identity; any
// other camera is bound for the query alone.
bool CUSBCamra::ReachStreamConfig(const wchar_t* id1, const wchar_t* id2, int index,
                                  w32::ComPtr<IAMStreamConfig>* config, HRESULT* hr,
                                  bool* bindFailed) {
  *bindFailed = false;
  *hr = S_OK;
  // Callers look at bindFailed before hr. When it is set, hr may still be S_OK and says nothing
  // about the failure.
  if (!id1 || !id2) {
    *bindFailed = true;
    return false;
  }
  // All four must be empty before the identity is taken, so a query never replaces a camera that
  // is already bound or named.
  if (vid_.empty() && pid_.empty() && !builder_ && !camera_) {
    *hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                           IID_ICaptureGraphBuilder2,
                           reinterpret_cast<void**>(builder_.ReleaseAndGetAddressOf()));
    if (FAILED(*hr)) return false;
    if (!BindFilter(id1, id2, camera_.ReleaseAndGetAddressOf(), index)) {
      // Both members are cleared again, so that a later query finds nothing bound and can try once
      // more.
      builder_ = nullptr;
      camera_ = nullptr;
      *bindFailed = true;
      return false;
    }
    // The identity is stored only after the bind succeeded; the comparison below then finds this
    // camera's own objects.
    vid_ = id1;
    pid_ = id2;
    deviceIndex_ = index;
  }
  w32::ComPtr<ICaptureGraphBuilder2> builder = builder_;
  w32::ComPtr<IBaseFilter> filter = camera_;
  // The local pointers start as references to this camera's objects. For another camera they are
  // pointed at new ones, which drops only the local references and leaves builder_ and camera_
  // bound.
  if (!(index == deviceIndex_ && vid_ == id1 && pid_ == id2 && builder_ && camera_)) {
    *hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                           IID_ICaptureGraphBuilder2,
                           reinterpret_cast<void**>(builder.ReleaseAndGetAddressOf()));
    if (FAILED(*hr)) return false;
    if (!BindFilter(id1, id2, filter.ReleaseAndGetAddressOf(), index)) {
      *bindFailed = true;
      return false;
    }
  }
  if (FAILED(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, filter.Get(),
                                    IID_IAMStreamConfig,
                                    reinterpret_cast<void**>(config->ReleaseAndGetAddressOf())))) {
    *bindFailed = true;
    return false;
  }
  return true;
}

namespace {

// Reads capability `i`: its subtype and largest output size.
HRESULT ReadCap(IAMStreamConfig* config, int i, GUID* subtype, SIZE* size) {
  AM_MEDIA_TYPE* type = nullptr;
  VIDEO_STREAM_CONFIG_CAPS caps;
  // The call allocates the media type, which must be freed here once the subtype has been copied
  // out.
  HRESULT hr = config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps));
  // GetStreamCaps answers S_FALSE for an index past the end, which FAILED would let through, so
  // each success code other than S_OK becomes E_FAIL.
  if (hr != S_OK) return FAILED(hr) ? hr : E_FAIL;
  *subtype = type->subtype;
  *size = caps.MaxOutputSize;
  DeleteMediaType(type);
  return S_OK;
}

}  // namespace

// Counts the capabilities of the pixel format now selected, MJPG for 1 and YUY2 otherwise. A
// camera that cannot be bound gives 0, a builder that cannot be created gives its negative
// HRESULT, and an unreadable capability gives -6.
int CUSBCamra::GetDeviceFormatCount(const wchar_t* id1, const wchar_t* id2, int index) {
  w32::ComPtr<IAMStreamConfig> config;
  HRESULT hr;
  bool bindFailed;
  if (!ReachStreamConfig(id1, id2, index, &config, &hr, &bindFailed)) return bindFailed ? 0 : hr;
  const GUID& wanted = pixelFormat_ == 1 ? MEDIASUBTYPE_MJPG : MEDIASUBTYPE_YUY2;
  int count = 0, size = 0, matching = 0;
  // The counts start at 0, so if this call fails without setting them the loop does not run.
  config->GetNumberOfCapabilities(&count, &size);
  for (int i = 0; i < count; ++i) {
    GUID subtype;
    SIZE dims;
    if (FAILED(ReadCap(config.Get(), i, &subtype, &dims))) return -6;
    if (IsEqualGUID(subtype, wanted)) ++matching;
  }
  return matching;
}

bool CUSBCamra::GetDeviceSubtypes(const wchar_t* id1, const wchar_t* id2, int index,
                                  std::vector<int>* subtypes) {
  if (!subtypes) return false;
  subtypes->clear();
  w32::ComPtr<IAMStreamConfig> config;
  HRESULT hr;
  bool bindFailed;
  if (!ReachStreamConfig(id1, id2, index, &config, &hr, &bindFailed)) return false;
  int count = 0, size = 0;
  bool yuy2 = false, mjpg = false;
  config->GetNumberOfCapabilities(&count, &size);
  for (int i = 0; i < count; ++i) {
    GUID subtype;
    SIZE dims;
    if (FAILED(ReadCap(config.Get(), i, &subtype, &dims))) return false;
    yuy2 = yuy2 || IsEqualGUID(subtype, MEDIASUBTYPE_YUY2);
    mjpg = mjpg || IsEqualGUID(subtype, MEDIASUBTYPE_MJPG);
  }
  // The codes are those of pixelFormat_, and YUY2 comes first whatever order the camera lists.
  // Adding them after the loop leaves the list empty when a capability could not be read.
  if (yuy2) subtypes->push_back(0);
  if (mjpg) subtypes->push_back(1);
  return true;
}

// Here n numbers only the capabilities of the selected pixel format, as GetDeviceFormatCount
// counts them, so the same n can mean another size after the format changes.
int CUSBCamra::GetDeviceResolutionAt(const wchar_t* id1, const wchar_t* id2, int index, int n,
                                     int* width, int* height) {
  if (!width || !height) return -1;
  w32::ComPtr<IAMStreamConfig> config;
  HRESULT hr;
  bool bindFailed;
  if (!ReachStreamConfig(id1, id2, index, &config, &hr, &bindFailed)) return bindFailed ? -3 : hr;
  int count = 0, size = 0;
  config->GetNumberOfCapabilities(&count, &size);
  if (count <= 0) return -4;
  // This bound is the count over all formats. With 10 capabilities of which 6 are YUY2, n = 5 is
  // the last YUY2 size, n = 7 passes here and ends in -6, and n = 10 gives -5.
  if (n < 0 || n >= count) return -5;
  const GUID& wanted = pixelFormat_ == 1 ? MEDIASUBTYPE_MJPG : MEDIASUBTYPE_YUY2;
  int number = 0;
  for (int i = 0; i < count; ++i) {
    GUID subtype;
    SIZE dims;
    if (FAILED(hr = ReadCap(config.Get(), i, &subtype, &dims))) return hr;
    if (!IsEqualGUID(subtype, wanted)) continue;
    if (number++ == n) {
      *width = dims.cx;
      *height = dims.cy;
      return 0;
    }
  }
  return -6;
}

int CUSBCamra::GetFormatCount() {
  CreateCaptureGraph();
  // The query gets copies because ReachStreamConfig may assign vid_ and pid_ while it still reads
  // the texts passed to it.
  std::wstring vid = vid_, pid = pid_;
  return GetDeviceFormatCount(vid.c_str(), pid.c_str(), deviceIndex_);
}

bool CUSBCamra::GetSubtypes(std::vector<int>* subtypes) {
  if (!subtypes) return false;
  subtypes->clear();
  CreateCaptureGraph();
  std::wstring vid = vid_, pid = pid_;
  return GetDeviceSubtypes(vid.c_str(), pid.c_str(), deviceIndex_, subtypes);
}

int CUSBCamra::GetResolutionAt(int n, int* width, int* height) {
  CreateCaptureGraph();
  std::wstring vid = vid_, pid = pid_;
  return GetDeviceResolutionAt(vid.c_str(), pid.c_str(), deviceIndex_, n, width, height);
}

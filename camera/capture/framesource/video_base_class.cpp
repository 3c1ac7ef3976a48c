/*
 * Supplies the fallback answer for each operation a source leaves alone, so callers can use any
 * source through the base pointer without asking first what it supports. The answer follows the
 * return type's convention: E_FAIL for an HRESULT, false for a bool, 0 for a count and -1 for a
 * lookup. Setters without a result do nothing. No state is kept, so the calls need no order here.
 */
#include "capture/framesource/video_base_class.h"

// Virtual, so deleting a source through a base pointer runs the source's own destructor first.
CVideoBaseClass::~CVideoBaseClass() = default;

int CVideoBaseClass::EnumDeviceIds(wchar_t*, int) { return -1; }
int CVideoBaseClass::FillDeviceNameCombo(HWND) { return 0; }
void CVideoBaseClass::ShowFormatPage(HWND) {}
void CVideoBaseClass::ShowDevicePage(HWND) {}
HRESULT CVideoBaseClass::SetVideoProcAmp(LONG, LONG*) { return E_FAIL; }
HRESULT CVideoBaseClass::GetVideoProcAmp(LONG, LONG*, LONG*) { return E_FAIL; }
HRESULT CVideoBaseClass::GetVideoProcAmpRange(LONG, LONG*, LONG*, LONG*, LONG*, LONG*) {
  return E_FAIL;
}
HRESULT CVideoBaseClass::SetCameraControl(LONG, LONG) { return E_FAIL; }
HRESULT CVideoBaseClass::GetCameraControl(LONG, LONG*, LONG*) { return E_FAIL; }
HRESULT CVideoBaseClass::GetCameraControlRange(LONG, LONG*, LONG*, LONG*, LONG*, LONG*) {
  return E_FAIL;
}
HRESULT CVideoBaseClass::SetupVideo(const wchar_t*, const wchar_t*, const wchar_t*, HWND, BYTE,
                                    int) {
  return E_FAIL;
}
void CVideoBaseClass::SetFrameSlot(mvcam::FrameSlot*) {}
bool CVideoBaseClass::Run() { return false; }
bool CVideoBaseClass::Stop() { return false; }
int CVideoBaseClass::GetFormatCount() { return 0; }
int CVideoBaseClass::GetDeviceFormatCount(const wchar_t*, const wchar_t*, int) { return 0; }
bool CVideoBaseClass::GetSubtypes(std::vector<int>*) { return false; }
bool CVideoBaseClass::GetDeviceSubtypes(const wchar_t*, const wchar_t*, int, std::vector<int>*) {
  return false;
}
// The outputs stay untouched, so a caller must test for the negative result before using them.
int CVideoBaseClass::GetResolutionAt(int, int*, int*) { return -1; }
int CVideoBaseClass::GetDeviceResolutionAt(const wchar_t*, const wchar_t*, int, int, int*, int*) {
  return -1;
}
int CVideoBaseClass::CountDevicesByInstance(const wchar_t*, const wchar_t*, const wchar_t*) {
  return 0;
}
int CVideoBaseClass::CountDevicesById(const wchar_t*, const wchar_t*) { return 0; }
int CVideoBaseClass::CountDevicesByName(const wchar_t*) { return 0; }
bool CVideoBaseClass::GetDeviceFriendlyName(const wchar_t*, const wchar_t*, int, wchar_t*, int) {
  return false;
}
cv::Mat CVideoBaseClass::GrabStillFrame() { return cv::Mat(); }
HRESULT CVideoBaseClass::SetResolution(int, int) { return E_FAIL; }
// With no return value to signal failure, a size of 0 x 0 says that there is no resolution. Either
// pointer may be null.
void CVideoBaseClass::GetResolution(int* width, int* height) {
  if (width) *width = 0;
  if (height) *height = 0;
}
HRESULT CVideoBaseClass::SetResolutionIndex(int) { return E_FAIL; }
void CVideoBaseClass::ReservedInt(int) {}
// False leaves both outputs as the caller set them.
bool CVideoBaseClass::GetGraphEvent(int*, int*) { return false; }
void CVideoBaseClass::SetPreferMjpg(int) {}
void CVideoBaseClass::ReservedDouble(double) {}
int CVideoBaseClass::GetState() { return 0; }
void CVideoBaseClass::SetStillRotation(int) {}
bool CVideoBaseClass::DeviceHasStillPin(const wchar_t*, const wchar_t*, int) { return false; }
void CVideoBaseClass::SetFrameRate(int) {}

// CVideoBaseClass: the interface of the camera library's frame sources.
// Every operation has a default body, so a source overrides only what it
// supports. "id1" and "id2" are a device's two identity texts (for a USB
// camera its four-hex-digit vendor and product ids); "index" picks among
// devices with the same identity. Results are HRESULTs or small negative
// ints (-1 bad argument, -2 buffer too small, -3 device not bound, -4 no
// capabilities, -5 and -6 index out of range); only a negative result is a
// failure.
#pragma once

#include "capture/handoff/frame_slot.h"

#include <w32/hresult.h>
#include <w32/types.h>

#include <opencv2/core/mat.hpp>

#include <vector>

class CVideoBaseClass {
 public:
  CVideoBaseClass() = default;
  virtual ~CVideoBaseClass();
  CVideoBaseClass(const CVideoBaseClass&) = delete;
  CVideoBaseClass& operator=(const CVideoBaseClass&) = delete;

  // 8 characters per attached device (vendor then product id); the count.
  virtual int EnumDeviceIds(wchar_t* buffer, int capacity);
  // Adds each device's friendly name to a combo box; the count.
  virtual int FillDeviceNameCombo(HWND combo);
  virtual void ShowFormatPage(HWND parent);
  virtual void ShowDevicePage(HWND parent);
  // `value` in and out: the value applied is written back.
  virtual HRESULT SetVideoProcAmp(LONG property, LONG* value);
  virtual HRESULT GetVideoProcAmp(LONG property, LONG* value, LONG* flags);
  virtual HRESULT GetVideoProcAmpRange(LONG property, LONG* min, LONG* max, LONG* step,
                                       LONG* defaultValue, LONG* flags);
  virtual HRESULT SetCameraControl(LONG property, LONG value);
  virtual HRESULT GetCameraControl(LONG property, LONG* value, LONG* flags);
  virtual HRESULT GetCameraControlRange(LONG property, LONG* min, LONG* max, LONG* step,
                                        LONG* defaultValue, LONG* flags);
  // Opens the device and builds what delivers its frames.
  virtual HRESULT SetupVideo(const wchar_t* id1, const wchar_t* id2, const wchar_t* text,
                             HWND window, BYTE stillPin, int index);
  // From now on each new frame goes into `slot` (null: nowhere).
  virtual void SetFrameSlot(mvcam::FrameSlot* slot);
  virtual bool Run();
  virtual bool Stop();
  virtual int GetFormatCount();
  virtual int GetDeviceFormatCount(const wchar_t* id1, const wchar_t* id2, int index);
  // Pixel formats offered: 0 YUY2, 1 MJPG.
  virtual bool GetSubtypes(std::vector<int>* subtypes);
  virtual bool GetDeviceSubtypes(const wchar_t* id1, const wchar_t* id2, int index,
                                 std::vector<int>* subtypes);
  // 0 on success.
  virtual int GetResolutionAt(int n, int* width, int* height);
  virtual int GetDeviceResolutionAt(const wchar_t* id1, const wchar_t* id2, int index, int n,
                                    int* width, int* height);
  virtual int CountDevicesByInstance(const wchar_t* id1, const wchar_t* id2,
                                     const wchar_t* instance);
  virtual int CountDevicesById(const wchar_t* id1, const wchar_t* id2);
  virtual int CountDevicesByName(const wchar_t* name);
  virtual bool GetDeviceFriendlyName(const wchar_t* id1, const wchar_t* id2, int n,
                                     wchar_t* buffer, int capacity);
  // One frame from the still-image output, 24-bit BGR.
  virtual cv::Mat GrabStillFrame();
  virtual HRESULT SetResolution(int width, int height);
  virtual void GetResolution(int* width, int* height);
  virtual HRESULT SetResolutionIndex(int n);
  // No source overrides it.
  virtual void ReservedInt(int value);
  // One pending event without waiting: kind 0 none, 1 this device lost, 2
  // aborted, 3 another device's loss or return.
  virtual bool GetGraphEvent(int* kind, int* code);
  // 0 YUY2, 1 MJPG at the next set-up.
  virtual void SetPreferMjpg(int choice);
  // No source uses it.
  virtual void ReservedDouble(double value);
  // 0 not set up, 1 set up and stopped, 2 running.
  virtual int GetState();
  virtual void SetStillRotation(int degrees);
  virtual bool DeviceHasStillPin(const wchar_t* id1, const wchar_t* id2, int index);
  // 0 or less: the device's own.
  virtual void SetFrameRate(int framesPerSecond);
};

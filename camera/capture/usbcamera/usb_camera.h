// CUSBCamra: the frame source for USB video cameras. It finds a camera
// among the video input devices by vendor and product id (or an instance
// text, or its friendly name), builds a capture graph in which a sample
// grabber receives every preview frame, sets the capture format, can wire
// the still-image output to a second grabber, and runs and stops the graph.
#pragma once

#include "capture/framesource/video_base_class.h"
#include "capture/handoff/preview_callback.h"
#include "capture/handoff/still_callback.h"

#include <w32/com/com_ptr.h>
#include <w32/dshow.h>

#include <string>

class CUSBCamra : public CVideoBaseClass {
 public:
  // Initialises COM on the constructing thread; the first camera of the
  // process opens the capture trace file.
  CUSBCamra();
  ~CUSBCamra() override;

  int EnumDeviceIds(wchar_t* buffer, int capacity) override;
  int FillDeviceNameCombo(HWND combo) override;
  void ShowFormatPage(HWND parent) override;
  void ShowDevicePage(HWND parent) override;
  HRESULT SetVideoProcAmp(LONG property, LONG* value) override;
  HRESULT GetVideoProcAmp(LONG property, LONG* value, LONG* flags) override;
  HRESULT GetVideoProcAmpRange(LONG property, LONG* min, LONG* max, LONG* step,
                               LONG* defaultValue, LONG* flags) override;
  HRESULT SetCameraControl(LONG property, LONG value) override;
  HRESULT GetCameraControl(LONG property, LONG* value, LONG* flags) override;
  HRESULT GetCameraControlRange(LONG property, LONG* min, LONG* max, LONG* step,
                                LONG* defaultValue, LONG* flags) override;
  HRESULT SetupVideo(const wchar_t* id1, const wchar_t* id2, const wchar_t* text, HWND window,
                     BYTE stillPin, int index) override;
  void SetFrameSlot(mvcam::FrameSlot* slot) override;
  bool Run() override;
  bool Stop() override;
  int GetFormatCount() override;
  int GetDeviceFormatCount(const wchar_t* id1, const wchar_t* id2, int index) override;
  bool GetSubtypes(std::vector<int>* subtypes) override;
  bool GetDeviceSubtypes(const wchar_t* id1, const wchar_t* id2, int index,
                         std::vector<int>* subtypes) override;
  int GetResolutionAt(int n, int* width, int* height) override;
  int GetDeviceResolutionAt(const wchar_t* id1, const wchar_t* id2, int index, int n, int* width,
                            int* height) override;
  int CountDevicesByInstance(const wchar_t* id1, const wchar_t* id2,
                             const wchar_t* instance) override;
  int CountDevicesById(const wchar_t* id1, const wchar_t* id2) override;
  int CountDevicesByName(const wchar_t* name) override;
  bool GetDeviceFriendlyName(const wchar_t* id1, const wchar_t* id2, int n, wchar_t* buffer,
                             int capacity) override;
  cv::Mat GrabStillFrame() override;
  HRESULT SetResolution(int width, int height) override;
  void GetResolution(int* width, int* height) override;
  HRESULT SetResolutionIndex(int n) override;
  bool GetGraphEvent(int* kind, int* code) override;
  void SetPreferMjpg(int choice) override { pixelFormat_ = choice; }
  void ReservedDouble(double) override {}
  int GetState() override { return state_; }
  void SetStillRotation(int degrees) override { stillCallback_.SetRotation(degrees); }
  bool DeviceHasStillPin(const wchar_t* id1, const wchar_t* id2, int index) override;
  void SetFrameRate(int framesPerSecond) override { frameRate_ = framesPerSecond; }

  // Whether the path names the ids: the 4 characters 4 after the first
  // "vid" and "pid" (any case) equal the whole id texts.
  static bool MatchDevicePath(const wchar_t* vid, const wchar_t* path, const wchar_t* pid);
  // The same, and the instance text stands at character 34 of the path.
  static bool MatchDeviceInstance(const wchar_t* pid, const wchar_t* instance,
                                  const wchar_t* path, const wchar_t* vid);

 protected:
  // How long GrabStillFrame waits for the still frame (tests shorten it).
  DWORD stillWaitMs_ = 8000;

 private:
  HRESULT InitCaptureGraphBuilder();
  bool BindFilter(const wchar_t* vid, const wchar_t* pid, IBaseFilter** filter, int index);
  bool BindFilterByName(const wchar_t* name, IBaseFilter** filter);
  bool BindFilterByInstance(IBaseFilter** filter, const wchar_t* vid, const wchar_t* pid,
                            const wchar_t* instance);
  int CreateCaptureGraph();
  void ReleaseGraph();
  void ChooseResolution(int* width, int* height);
  void ApplyCaptureFormat(int width, int height);
  HRESULT BuildPreviewStream();
  HRESULT WireStillOutput();
  HRESULT SetUpAgain();
  // The capture pin's stream configuration to answer a format query about
  // (id1, id2, index); `hr` is the query's failure when there is none.
  bool ReachStreamConfig(const wchar_t* id1, const wchar_t* id2, int index,
                         w32::ComPtr<IAMStreamConfig>* config, HRESULT* hr, bool* bindFailed);
  template <class Controls>
  HRESULT ControlsOf(w32::ComPtr<Controls>* controls);
  template <class Controls>
  HRESULT ReadControl(LONG property, LONG* value, LONG* flags);
  template <class Controls>
  HRESULT ReadControlRange(LONG property, LONG* min, LONG* max, LONG* step, LONG* defaultValue,
                           LONG* flags);

  w32::ComPtr<IGraphBuilder> graph_;
  w32::ComPtr<ICaptureGraphBuilder2> builder_;
  w32::ComPtr<IBaseFilter> camera_;
  w32::ComPtr<IMediaControl> control_;
  w32::ComPtr<IVideoWindow> videoWindow_;
  w32::ComPtr<IMediaEventEx> events_;
  // Whether the constructor's CoInitialize took (a thread already in the
  // multithreaded apartment refuses it, and must not be uninitialised).
  bool comInitialised_ = false;
  int frameRate_ = -1;
  int requestedHeight_ = -1;
  int requestedWidth_ = -1;
  int resolutionIndex_ = 0;
  std::wstring vid_;
  std::wstring pid_;
  int deviceIndex_ = 0;
  int state_ = 0;
  CSampleGrabberCB previewCallback_;
  CSampleGrabberCallback stillCallback_;
  HWND window_ = nullptr;
  BYTE stillPin_ = 0;
  int pixelFormat_ = 0;
  mvcam::FrameSlot* frameSlot_ = nullptr;
  // Why the last bind failed: no device matched, or the one that did
  // would not open.
  HRESULT bindResult_ = S_OK;
};

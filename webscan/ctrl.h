// CVelmoraScannerCtrl: the control object a page creates and scripts.
#pragma once

#include "module_state.h"

#include <w32/com/control.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CMyVideo;

class CVelmoraScannerCtrl : public w32::ActiveControl {
 public:
  CVelmoraScannerCtrl();

  static const w32::ControlClass& Class();

  // Members the control's methods share (per control).
  int m_cameraType = -1;
  int cameraNum = 0, resolutionNum = 0;  // the last arguments of VM_OpenCamera
  int cameraOpenCount = 0;    // the eloam open marker: below 2 the next eloam open initialises
  int cameraOpenCounter = 0;  // standard-interface opens; the first builds the format table
  int lastResult = 0;
  int scannerBound = 0;  // the scanner library is bound by the scanner methods
  int nPicMaxSize = 2048, nFileMaxSize = 2048, nAllPicSize = 51200;

  // The waiting pattern: runs `work` on a worker, keeps this thread's
  // messages flowing until the worker is done, then fires `event` with the
  // kind's result. -1 (and no event) when the worker cannot start or a
  // method of the same kind is already waiting.
  LONG RunWaiting(WorkKind kind, const char* name, DISPID event, std::function<void()> work);

  // The scanning methods over the scanner library (scanner_methods.cpp).
  LONG VM_InitScan();
  std::vector<std::wstring> VM_GetScanList();
  LONG VM_SetScanParam(const std::wstring& scannerName, LONG format, LONG color, LONG side,
                       LONG resolution, const std::wstring& picName);
  LONG VM_OpenDevice(const std::wstring& scannerName);
  void VM_EndScan();

  // The camera methods (camera_methods.cpp).
  LONG VM_OpenCamera(LONG cameraType, LONG cameraNum, LONG resolutionNum);
  LONG VM_CloseCamera();
  LONG VM_SetRotate(LONG type);
  LONG VM_SetPicDeskew(LONG type);
  LONG VM_ChangeCamera();
  LONG VM_TakePic(const std::wstring& picName);
  LONG VM_SetThreshold(LONG type);
  // The device check's camera item, on the check's worker: "0" .. "4".
  LONG VM_CheckCamera(const std::string& family);
  // WM_SIZE: the child dialog and its controls follow the control's size;
  // an open camera-library camera starts again at the new preview size.
  void LayOutVideo();

  // The child dialog with the thumbnails and the binding panel, made on
  // first use.
  CMyVideo& Video();

 protected:
  ~CVelmoraScannerCtrl() override;
  HRESULT CallMethod(const w32::DispatchEntry& entry, VARIANT* args, VARIANT* result) override;
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The verb "Properties": the "General" page, modal.
  HRESULT OnProperties(HWND parent) override;

 private:
  std::unique_ptr<CMyVideo> video_;
};

}  // namespace velmora

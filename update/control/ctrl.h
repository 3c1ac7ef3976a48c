// CVelmoraUpdateCtrl: the update control a page creates and scripts. It
// keeps nothing per instance; the client folder is the module's own.
#pragma once

#include <w32/com/control.h>

#include <string>

namespace velmora_update {

w32::ModuleLife& ModuleLife();
// The control's folder in Windows form with a trailing backslash.
const std::string& ClientFolder();

class CVelmoraUpdateCtrl : public w32::ActiveControl {
 public:
  CVelmoraUpdateCtrl();
  static const w32::ControlClass& Class();

 protected:
  HRESULT CallMethod(const w32::DispatchEntry& entry, VARIANT* args, VARIANT* result) override;
  HRESULT OnProperties(HWND parent) override;

 private:
  LONG DetectUpdate();
};

}  // namespace velmora_update

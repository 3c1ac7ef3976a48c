// The merge demo's dialog logic: three fixed JPEG files of D:\ merged into
// a PDF, or into a multi-page TIFF whose compression type "Convert.ini"
// (also in D:\) gives. It keeps no state between presses.
#pragma once

#include "merge_demo_view.h"

namespace yumerge {

// The settings file's fixed path.
extern const char kConvertIni[];
// The about item of the window menu.
constexpr unsigned kAboutCommand = 16;

class CSample_YuConvert_DemoDlg {
 public:
  explicit CSample_YuConvert_DemoDlg(MergeDemoView& view) : view_(view) {}

  void OnInitDialog();
  void OnMergePdf();
  void OnMergeTif();
  // A window-menu command: 16 to 31 run the about box. False when the
  // command is not the dialog's own (default handling).
  bool OnSysCommand(unsigned command);

 private:
  MergeDemoView& view_;
};

}  // namespace yumerge

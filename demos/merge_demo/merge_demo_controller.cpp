#include "merge_demo_controller.h"

#include <YuConvert.h>

#include <w32/fs.h>
#include <w32/profile.h>

#include <string>

namespace yumerge {

const char kConvertIni[] = "D:\\Convert.ini";

namespace {
constexpr int kPdfQuality = 95;
constexpr int kTifQuality = 75;
constexpr int kClearTifList = 1;
constexpr int kNoSettings = -1;
}  // namespace

void CSample_YuConvert_DemoDlg::OnInitDialog() { view_.SetTifButtonText(L"合并TIF"); }

void CSample_YuConvert_DemoDlg::OnMergePdf() {
  AddFileToPDFList("D:\\2.jpg");
  AddFileToPDFList("D:\\1.jpg");
  AddFileToPDFList("D:\\123.jpg");
  ConvertToPDF("D:\\3.pdf", kPdfQuality);
}

void CSample_YuConvert_DemoDlg::OnMergeTif() {
  ClearConvert(kClearTifList);
  int type = kNoSettings;
  if (PathFileExistsA(kConvertIni)) {
    // The 1 is used when the file exists but has no Type key. Without the file, type stays -1 and
    // no message appears.
    type = static_cast<int>(GetPrivateProfileIntA("Convert", "Type", 1, kConvertIni));
    view_.ShowMessage(L"当前设置为" + std::to_wstring(type), L"");
  }
  AddFileToTIFList("D:\\1.jpg");
  AddFileToTIFList("D:\\2.jpg");
  AddFileToTIFList("D:\\3.jpg");
  SetTifCodeOption(type, kTifQuality);
  ConvertToTif("D:\\3.tif");
}

bool CSample_YuConvert_DemoDlg::OnSysCommand(unsigned command) {
  // Only the low 16 bits decide, so 0x10010 counts as 16.
  unsigned low = command & 0xFFFFu;
  if (low < kAboutCommand || low > kAboutCommand + 15) return false;
  view_.ShowAbout();
  return true;
}

}  // namespace yumerge

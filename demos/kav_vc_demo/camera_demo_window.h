// The camera demo's dialog ("VC SDK Demo") in Qt Widgets: the controls of
// the dialog template, wired to the dialog logic, which it serves as view.
#pragma once

#include "camera_demo_controller.h"
#include "camera_demo_view.h"
#include "preview_area.h"

#include <QDialog>
#include <QTimer>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;

namespace kavvc {

class CameraDemoWindow : public QDialog, public CameraDemoView {
 public:
  // Preview area: 383 x 351 dialog units at (10, 7), 4/3 pixel per unit.
  static constexpr int kPreviewLeft = 13, kPreviewTop = 9;
  static constexpr int kPreviewWidth = 511, kPreviewHeight = 468;
  // The dialog: 578 x 365 units.
  static constexpr int kWidth = 771, kHeight = 487;

  CameraDemoWindow(const StandardCamera& camera, QWidget* parent = nullptr);

  // The dialog's opening (OnInitDialog), before it is shown.
  void InitDialog() { logic_.OnInitDialog(); }

  CkavvcdemoDlg& logic() { return logic_; }
  PreviewArea* preview() const { return preview_; }
  QComboBox* deviceList() const { return devices_; }
  QComboBox* formatList() const { return formats_; }
  QButtonGroup* colorModes() const { return colorModes_; }
  QButtonGroup* cropModes() const { return cropModes_; }
  QButtonGroup* saveTypes() const { return saveTypes_; }
  QCheckBox* pdfBox() const { return pdf_; }
  QPushButton* rotateButton() const { return rotate_; }
  QPushButton* saveButton() const { return save_; }

  // CameraDemoView
  void ShowMessage(const std::wstring& text, const std::wstring& caption) override;
  void AddDevice(const std::wstring& entry) override;
  void SelectDevice(int index) override;
  void ClearFormats() override;
  void AddFormat(const std::wstring& entry) override;
  void SetSaveButtonText(const std::wstring& text) override;
  void SetRotateButtonText(const std::wstring& text) override;
  void FocusSaveButton() override;
  int StartTimer(int periodMs) override;
  void KillTimer(int id) override;
  int PreviewWidth() const override { return kPreviewWidth; }
  int PreviewHeight() const override { return kPreviewHeight; }
  void PaintFrame(const unsigned char* pixels, int width, int height, const DemoRect& target,
                  StretchMode mode) override;
  void DrawCropFrame(const DemoRect& rect) override;
  void Repaint() override;
  void OpenFile(const std::string& path) override;
  void EndDialog() override;

 public:
  // Cancel and the close box end the dialog through the logic.
  void reject() override;

 private:
  static constexpr int kTimerId = 1;
  void BuildControls();

  CkavvcdemoDlg logic_;
  PreviewArea* preview_ = nullptr;
  QComboBox* devices_ = nullptr;
  QComboBox* formats_ = nullptr;
  QButtonGroup* colorModes_ = nullptr;
  QButtonGroup* cropModes_ = nullptr;
  QButtonGroup* saveTypes_ = nullptr;
  QCheckBox* pdf_ = nullptr;
  QPushButton* rotate_ = nullptr;
  QPushButton* save_ = nullptr;
  QTimer timer_;
  bool ending_ = false;
};

}  // namespace kavvc

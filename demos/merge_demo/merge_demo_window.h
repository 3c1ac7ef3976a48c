// The merge demo's dialog ("Sample_YuConvert_Demo") and its about box in
// Qt Widgets. The window menu's about item lives in the dialog's context
// menu.
#pragma once

#include "merge_demo_controller.h"
#include "merge_demo_view.h"

#include <QDialog>

class QPushButton;

namespace yumerge {

class CAboutDlg : public QDialog {
 public:
  explicit CAboutDlg(QWidget* parent);
};

class MergeDemoWindow : public QDialog, public MergeDemoView {
 public:
  explicit MergeDemoWindow(QWidget* parent = nullptr);

  CSample_YuConvert_DemoDlg& logic() { return logic_; }
  QPushButton* pdfButton() const { return pdf_; }
  QPushButton* tifButton() const { return tif_; }
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }

  void ShowMessage(const std::wstring& text, const std::wstring& caption) override;
  void SetTifButtonText(const std::wstring& text) override;
  void ShowAbout() override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  CSample_YuConvert_DemoDlg logic_;
  QPushButton* pdf_ = nullptr;
  QPushButton* tif_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace yumerge

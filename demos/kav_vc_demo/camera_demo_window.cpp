/*
 * Builds the camera dialog's widgets and carries traffic both ways between them and the dialog
 * logic. User clicks, list picks, mouse drags and timer ticks go through lambdas into logic_,
 * which answers by calling the view overrides that change the widgets. Those overrides use the
 * widget pointers unchecked, so BuildControls has to finish before InitDialog lets the logic call
 * back. Closing also passes through the logic: reject asks it to cancel, and EndDialog then really
 * closes the dialog.
 */
#include "camera_demo_window.h"

#include "demo_shell.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kavvc {
namespace {

// A group box of radio buttons, none checked, with the given ids.
QButtonGroup* RadioGroup(QWidget* owner, QVBoxLayout* column, const QString& title,
                         std::initializer_list<const char*> texts, int columns) {
  // Ids count up from 0 in the order of the texts and reach the logic unchanged, so reordering the
  // texts changes their meaning. The column count only shapes the grid: with two columns, id 3
  // lands in row 1, column 1.
  auto* box = new QGroupBox(title, owner);
  auto* grid = new QGridLayout(box);
  auto* group = new QButtonGroup(owner);
  group->setExclusive(true);
  int id = 0;
  for (const char* text : texts) {
    auto* radio = new QRadioButton(QString::fromUtf8(text), box);
    grid->addWidget(radio, id / columns, id % columns);
    group->addButton(radio, id++);
  }
  column->addWidget(box);
  return group;
}

}  // namespace

// logic_ is constructed before the widget pointers are set, so its constructor may keep the view
// reference but must not call through it.
CameraDemoWindow::CameraDemoWindow(const StandardCamera& camera, QWidget* parent)
    : QDialog(parent), logic_(camera, *this) {
  setWindowTitle(QStringLiteral("VC SDK Demo"));
  setFont(QFont(QStringLiteral("MS Shell Dlg"), 9));
  setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
  setFixedSize(kWidth, kHeight);
  BuildControls();
  connect(&timer_, &QTimer::timeout, this, [this] {
    demos::DrainPlatformMessages();
    logic_.OnTimer(kTimerId);
  });
}

void CameraDemoWindow::BuildControls() {
  preview_ = new PreviewArea(this);
  preview_->setGeometry(kPreviewLeft, kPreviewTop, kPreviewWidth, kPreviewHeight);
  preview_->onPress = [this](DemoPoint p) { logic_.OnLButtonDown(p); };
  preview_->onMove = [this](DemoPoint p) { logic_.OnMouseMove(p); };
  preview_->onRelease = [this](DemoPoint p) { logic_.OnLButtonUp(p); };

  auto* panel = new QWidget(this);
  // The panel takes what the preview leaves: left is 13 + 511 + 12 = 536, its width 771 - 536 - 10
  // = 225.
  int left = kPreviewLeft + kPreviewWidth + 12;
  panel->setGeometry(left, kPreviewTop, kWidth - left - 10, kPreviewHeight);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);

  column->addWidget(new QLabel(QString::fromUtf8("选择设备："), panel));
  devices_ = new QComboBox(panel);
  column->addWidget(devices_);
  column->addWidget(new QLabel(QString::fromUtf8("预览格式："), panel));
  formats_ = new QComboBox(panel);
  column->addWidget(formats_);
  // Only what the user picks reaches the logic, as with a list's selection
  // change notice.
  connect(devices_, &QComboBox::activated, this, [this](int i) { logic_.OnDeviceChanged(i); });
  connect(formats_, &QComboBox::activated, this, [this](int i) { logic_.OnFormatChanged(i); });

  colorModes_ = RadioGroup(panel, column, QString::fromUtf8("拍摄类型"), {"彩色", "灰色", "黑白", "彩色去底色"}, 2);
  cropModes_ = RadioGroup(panel, column, QString::fromUtf8("矫正方式"), {"不矫正", "矫正", "自定义"}, 3);
  saveTypes_ = RadioGroup(panel, column, QString::fromUtf8("保存图片格式"), {"BMP", "JPG", "PNG", "TIFF"}, 4);
  connect(colorModes_, &QButtonGroup::idClicked, this, [this](int id) { logic_.OnColorMode(id); });
  connect(cropModes_, &QButtonGroup::idClicked, this, [this](int id) { logic_.OnCropMode(id); });
  connect(saveTypes_, &QButtonGroup::idClicked, this, [this](int id) { logic_.OnSaveType(id); });

  pdf_ = new QCheckBox(QString::fromUtf8("同时生成PDF文件"), panel);
  column->addWidget(pdf_);
  rotate_ = new QPushButton(QString::fromUtf8("旋转图像(0°)"), panel);
  // Push buttons in a QDialog are auto-default, so a focused rotate button would take the Enter
  // key from the save button.
  rotate_->setAutoDefault(false);
  column->addWidget(rotate_);
  save_ = new QPushButton(QString::fromUtf8("保存图像"), panel);
  save_->setDefault(true);
  column->addWidget(save_);
  column->addStretch();
  connect(rotate_, &QPushButton::clicked, this, [this] { logic_.OnRotate(); });
  connect(save_, &QPushButton::clicked, this, [this] { logic_.OnSave(pdf_->isChecked()); });
}

void CameraDemoWindow::ShowMessage(const std::wstring& text, const std::wstring& caption) {
  demos::ShowMessageBox(this, text, caption);
}

void CameraDemoWindow::AddDevice(const std::wstring& entry) { devices_->addItem(QString::fromStdWString(entry)); }

// Setting the index in code does not emit activated, so this never re-enters OnDeviceChanged.
void CameraDemoWindow::SelectDevice(int index) { devices_->setCurrentIndex(index); }

void CameraDemoWindow::ClearFormats() { formats_->clear(); }

void CameraDemoWindow::AddFormat(const std::wstring& entry) {
  // A QComboBox makes the first item added to an empty list current, so the index is put back to
  // -1 after each add.
  formats_->addItem(QString::fromStdWString(entry));
  // No entry of the format list is selected.
  formats_->setCurrentIndex(-1);
}

void CameraDemoWindow::SetSaveButtonText(const std::wstring& text) { save_->setText(QString::fromStdWString(text)); }

void CameraDemoWindow::SetRotateButtonText(const std::wstring& text) {
  rotate_->setText(QString::fromStdWString(text));
}

void CameraDemoWindow::FocusSaveButton() { save_->setFocus(); }

// One QTimer serves the dialog, so the id is fixed; being nonzero, it tells the logic that the
// timer runs.
int CameraDemoWindow::StartTimer(int periodMs) {
  timer_.start(periodMs);
  return kTimerId;
}

void CameraDemoWindow::KillTimer(int id) {
  if (id == kTimerId) timer_.stop();
}

void CameraDemoWindow::PaintFrame(const unsigned char* pixels, int width, int height, const DemoRect& target,
                                  StretchMode mode) {
  preview_->SetFrame(pixels, width, height, target, mode);
}

void CameraDemoWindow::DrawCropFrame(const DemoRect& rect) { preview_->SetCropFrame(rect); }

void CameraDemoWindow::Repaint() { preview_->Clear(); }

void CameraDemoWindow::OpenFile(const std::string& path) { demos::OpenWithShell(path); }

// The flag is set first, and the base class's reject is named explicitly, because the override
// would lead back into OnCancel.
void CameraDemoWindow::EndDialog() {
  ending_ = true;
  QDialog::reject();
}

// Escape and the close box arrive here too. Once ending_ is set it stays set, so a later call
// cannot cancel twice and the dialog object serves one run.
void CameraDemoWindow::reject() {
  if (ending_) return;
  logic_.OnCancel();
}

}  // namespace kavvc

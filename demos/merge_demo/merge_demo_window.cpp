/*
 * Builds the merge dialog and its about box and joins them to the dialog logic. Clicks go to
 * logic_, which calls back into the same window through the MergeDemoView methods. The constructor
 * therefore creates the widgets first and lets the logic initialise last.
 */
#include "merge_demo_window.h"

#include "demo_shell.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace yumerge {
namespace {
const char kAboutItem[] = "关于 Sample_YuConvert_Demo(&A)...";
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("关于 Sample_YuConvert_Demo"));
  auto* row = new QHBoxLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
  row->addWidget(icon);
  row->addWidget(new QLabel(QString::fromUtf8("Sample_YuConvert_Demo，1.0 版"), this));
  auto* ok = new QPushButton(QString::fromUtf8("确定"), this);
  ok->setDefault(true);
  row->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

// Passing *this just stores a reference; the logic must not call the view yet, because the buttons
// don't exist at this point.
MergeDemoWindow::MergeDemoWindow(QWidget* parent) : QDialog(parent), logic_(*this) {
  setWindowTitle(QStringLiteral("Sample_YuConvert_Demo"));
  setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
  auto* column = new QVBoxLayout(this);
  auto* merges = new QHBoxLayout();
  pdf_ = new QPushButton(QString::fromUtf8("合并PDF"), this);
  tif_ = new QPushButton(QString::fromUtf8("合并OFD"), this);
  merges->addWidget(pdf_);
  merges->addWidget(tif_);
  column->addLayout(merges);
  auto* closing = new QHBoxLayout();
  closing->addStretch();
  ok_ = new QPushButton(QString::fromUtf8("确定"), this);
  ok_->setDefault(true);
  cancel_ = new QPushButton(QString::fromUtf8("取消"), this);
  closing->addWidget(ok_);
  closing->addWidget(cancel_);
  column->addLayout(closing);
  connect(pdf_, &QPushButton::clicked, this, [this] { logic_.OnMergePdf(); });
  connect(tif_, &QPushButton::clicked, this, [this] { logic_.OnMergeTif(); });
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // Has to stay after the buttons are made: it calls SetTifButtonText, which uses tif_ and
  // replaces the label given above with "合并TIF".
  logic_.OnInitDialog();
}

void MergeDemoWindow::ShowMessage(const std::wstring& text, const std::wstring& caption) {
  demos::ShowMessageBox(this, text, caption);
}

void MergeDemoWindow::SetTifButtonText(const std::wstring& text) { tif_->setText(QString::fromStdWString(text)); }

void MergeDemoWindow::ShowAbout() {
  auto* about = new CAboutDlg(this);
  // In the unattended case open() returns at once and the box outlives this function, so it is on
  // the heap and deletes itself when closed.
  about->setAttribute(Qt::WA_DeleteOnClose);
  // Unattended nothing may wait for a user: the box opens without a loop
  // of its own.
  if (demos::Unattended())
    about->open();
  else
    about->exec();
}

void MergeDemoWindow::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction(QString::fromUtf8(kAboutItem));
  // The item goes through OnSysCommand with the window menu's command number, so both ways reach
  // the about box by the same code.
  connect(about, &QAction::triggered, this, [this] { logic_.OnSysCommand(kAboutCommand); });
  // exec blocks until the menu closes, which is why the menu can be a local object.
  menu.exec(event->globalPos());
}

}  // namespace yumerge

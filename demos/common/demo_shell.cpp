/*
 * Shows message boxes, opens files and pumps the calling thread's message queue for the demo
 * windows. Boxes and file opening ask Unattended() on each call, so a run without a screen never
 * waits in a Qt dialog.
 */
#include "demo_shell.h"

#include <w32/path.h>
#include <w32/user.h>

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>

namespace demos {

bool Unattended() {
  QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void ShowMessageBox(QWidget* owner, const std::wstring& text, const std::wstring& caption) {
  if (Unattended()) {
    MessageBoxW(nullptr, text.c_str(), caption.empty() ? nullptr : caption.c_str(), MB_OK);
    return;
  }
  QString title = caption.empty() ? QGuiApplication::applicationDisplayName() : QString::fromStdWString(caption);
  QMessageBox::information(owner, title, QString::fromStdWString(text), QMessageBox::Ok);
}

void OpenWithShell(const std::string& windowsPath) {
  if (Unattended()) return;
  QString host = QString::fromStdString(w32::ToHostPath(windowsPath));
  // absoluteFilePath leaves an absolute path as it is and puts the current folder before a
  // relative one.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QDir::current().absoluteFilePath(host)));
}

void DrainPlatformMessages() {
  MSG msg;
  // PeekMessageW does not block, so the loop ends once the queue is empty.
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace demos

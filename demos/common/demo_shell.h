// The demo windows' ties to the desktop and to the platform layer.
#pragma once

#include <string>

class QWidget;

namespace demos {

// True when Qt runs without a screen (QT_QPA_PLATFORM=offscreen or
// minimal): nothing may wait for a user.
bool Unattended();

// A modal message box with an OK button. Unattended, the platform's
// responder answers it at once and journals it, as it does for the
// libraries' own message boxes.
void ShowMessageBox(QWidget* owner, const std::wstring& text, const std::wstring& caption);

// The desktop's "open" for a file given by its Windows path ("D:\x.jpg";
// a relative path starts at the current folder). Unattended, nothing is
// opened.
void OpenWithShell(const std::string& windowsPath);

// Serves the platform message queue of the calling thread: what a library
// posted to it, and the windows it made there.
void DrainPlatformMessages();

}  // namespace demos

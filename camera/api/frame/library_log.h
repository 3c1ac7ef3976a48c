// The library log: the main logger of the daily-log kit, running from
// M_InitDevice to M_ReleaseDevice (or to a failed M_InitDevice), and the
// step lines that every export writes into it.
#pragma once

#include <w32/log.h>

#include <string>

namespace mvcam {

// The library's one logger.
w32::DailyLog& LibraryLog();

// "<TMP>\MVCameraInerface" (spelled so), or TMP itself when that folder is
// refused.
std::wstring LibraryLogFolder();

// Points the logger at LibraryLogFolder(), lets everything through and
// starts it (a running logger keeps running).
void StartLibraryLog();
// Writes what is queued and stops; true when the logger was running.
bool StopLibraryLog();

// Writes "<function>：<text>" at the debug level, origin
// ".\MVCameraInterface.cpp" line 36, the text in the ANSI code page. A text
// of 2048 bytes or more in that code page is written as an empty text.
// Nothing is written while the logger does not take debug lines.
void LogApiStep(const char* function, const wchar_t* text);
void LogApiStepFormat(const char* function, const wchar_t* format, ...);

}  // namespace mvcam

// Opening a document the way the desktop would (shell32's ShellExecute).
//
// "open" (or no verb) of a file hands it to the desktop opener, xdg-open,
// as one argument of an argument list: no shell runs, so nothing in a file
// name can change what is started. The opener is W32_DESKTOP_OPENER when
// that is set (tests point it to a small script). Every launch is
// journalled (<w32/testing/shell.h>).
#pragma once

#include <w32/imaging.h>
#include <w32/types.h>

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

extern "C" {

// A value above 32 when the opener took the file; else an SE_ERR_ code:
// SE_ERR_FNF for a missing file, SE_ERR_NOASSOC when no opener could be
// started or it found nothing to open the file with, or for another verb.
// `parameters`, `directory` and `show` are not used for documents.
W32API HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR operation, LPCWSTR file, LPCWSTR parameters,
                               LPCWSTR directory, INT show);

}  // extern "C"

namespace w32 {

// The large (32 x 32) icon the shell shows for a file, as a 24-bit picture
// on white. The layer has one for every file: a document page with a
// folded corner.
W32API bool LargeShellIcon(const wchar_t* path, Image* out);

}  // namespace w32

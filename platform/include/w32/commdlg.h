// The open-file dialog (comdlg32) of the headless window system. With a
// presenter attached (<w32/presenter.h>) it is a real dialog of the
// emulated drives' folders and files that a person answers; otherwise the
// dialog is a modal prompt of kind "FileOpen" answered by the responder
// (<w32/user.h>). Its default answer is IDCANCEL; a test scripts
// IDOK with the chosen full paths in the reply text, separated by '|'.
// Several files come back in the multi-select form: the folder, then each
// file name, each ended by a NUL, and a final NUL (nFileOffset points at the
// first name); one file comes back as its full path.
#pragma once

#include <w32/types.h>

extern "C" {

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

#define FNERR_BUFFERTOOSMALL 0x3003
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002

typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  void* lpfnHook;
  LPCWSTR lpTemplateName;
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;

// TRUE with the chosen file(s) in lpstrFile; FALSE when cancelled or on an
// error (CommDlgExtendedError tells which; 0 for a cancel).
W32API BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn);
W32API DWORD CommDlgExtendedError();

}  // extern "C"

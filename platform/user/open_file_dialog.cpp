// GetOpenFileName: the open-file dialog through the presenter, else
// answered by the responder of modal prompts.
#include "user/presenter_notice.h"

#include <w32/commdlg.h>
#include <w32/user.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// Turns an OPENFILENAMEW into a prompt request, gets an answer and packs the chosen paths into the
// caller's buffer. The dialog window and the responder both deliver their choice as one text with
// bars between the paths, so a single splitting and packing path serves both. The error code is
// kept per thread and cleared at the start of a call, so a cancelled dialog returns FALSE with
// code 0.
thread_local DWORD t_lastDialogError = 0;

// Empty pieces are dropped: "a||b|" gives a and b, and an empty text gives no paths.
std::vector<std::wstring> SplitPaths(const std::wstring& text) {
  std::vector<std::wstring> paths;
  size_t start = 0;
  while (start <= text.size()) {
    size_t bar = text.find(L'|', start);
    std::wstring path = text.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start);
    if (!path.empty()) paths.push_back(path);
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
  return paths;
}

size_t LastSeparator(const std::wstring& path) {
  size_t sep = path.find_last_of(L"\\/");
  return sep == std::wstring::npos ? 0 : sep;
}

BOOL Fail(DWORD code) {
  t_lastDialogError = code;
  return FALSE;
}

}  // namespace

extern "C" {

BOOL GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  t_lastDialogError = 0;
  if (!ofn || ofn->lStructSize < sizeof(OPENFILENAMEW)) return Fail(CDERR_STRUCTSIZE);
  if (!ofn->lpstrFile || ofn->nMaxFile == 0) return Fail(CDERR_INITIALIZATION);
  w32::PromptRequest request;
  request.kind = L"FileOpen";
  request.owner = ofn->hwndOwner;
  request.caption = ofn->lpstrTitle ? ofn->lpstrTitle : L"打开";
  request.text = ofn->lpstrFilter ? ofn->lpstrFilter : L"";
  request.style = ofn->Flags;
  request.defaultAnswer = IDCANCEL;
  w32::PromptReply reply;
  bool scripted = false;
  if (w32::user::ShowsThroughPresenter(request, &reply, &scripted)) {
    // The filter's first pattern list follows its display text.
    std::wstring patterns;
    if (ofn->lpstrFilter) {
      const wchar_t* second = ofn->lpstrFilter + wcslen(ofn->lpstrFilter) + 1;
      // For "Text\0*.txt\0\0" this picks "*.txt"; when the second string is empty, the first one
      // serves as the pattern.
      patterns = *second ? second : ofn->lpstrFilter;
    }
    std::vector<std::wstring> chosen = w32::user::RunOpenFileWindow(
        w32::user::ModalOwner(ofn->hwndOwner), request.caption, patterns, (ofn->Flags & OFN_ALLOWMULTISELECT) != 0);
    reply.answer = chosen.empty() ? IDCANCEL : IDOK;
    for (const auto& c : chosen) reply.text += (reply.text.empty() ? L"" : L"|") + c;
    w32::user::JournalReply(request, reply);
  } else if (!scripted) {
    reply = w32::AskResponder(request);
  }
  std::vector<std::wstring> paths = SplitPaths(reply.text);
  if (reply.answer != IDOK || paths.empty()) return FALSE;
  if (!(ofn->Flags & OFN_ALLOWMULTISELECT)) paths.resize(1);

  // One file, or several of one folder: the path form; else the
  // multi-select form with the common folder first.
  std::wstring out;
  WORD offset = 0;
  bool sameFolder = true;
  const std::wstring folder = paths[0].substr(0, LastSeparator(paths[0]));
  for (const auto& p : paths) sameFolder = sameFolder && p.substr(0, LastSeparator(p)) == folder;
  // The multi-select form has room for one folder, so paths from differing folders are cut down to
  // the first. The folder comparison is exact, including case.
  if (paths.size() == 1 || !sameFolder) {
    if (!sameFolder) paths.resize(1);
    out = paths[0];
    out.push_back(L'\0');
    offset = static_cast<WORD>(LastSeparator(paths[0]) + 1);
  } else {
    out = folder;
    out.push_back(L'\0');
    // C:\a\x.txt and C:\a\y.txt become "C:\a\0x.txt\0y.txt\0\0" with offset 5, the index of the
    // first name.
    offset = static_cast<WORD>(out.size());
    for (const auto& p : paths) {
      out += p.substr(LastSeparator(p) + 1);
      out.push_back(L'\0');
    }
  }
  out.push_back(L'\0');
  // The size counts both closing nulls, so the 8 characters of C:\a.txt need nMaxFile of at least
  // 10. The buffer is untouched on failure.
  if (out.size() > ofn->nMaxFile) return Fail(FNERR_BUFFERTOOSMALL);
  out.copy(ofn->lpstrFile, out.size());
  ofn->nFileOffset = offset;
  size_t dot = paths[0].rfind(L'.');
  // The dot must come after the last separator, or a folder such as C:\a.b\file would seem to have
  // an extension. C:\a\b.txt gives 7.
  ofn->nFileExtension =
      paths.size() == 1 && dot != std::wstring::npos && dot > LastSeparator(paths[0]) ? static_cast<WORD>(dot + 1) : 0;
  return TRUE;
}

DWORD CommDlgExtendedError() { return t_lastDialogError; }

}  // extern "C"

// The window calls of the capture classes, in one place: posting and
// sending messages, pumping the calling thread's queue, and the modal
// message box (answered by the window layer's responder, so it never
// blocks an unattended caller).
#pragma once

#include <w32/types.h>

namespace mvcam {

bool PostWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Handles every message waiting for the calling thread (peek with removal,
// translate, dispatch).
void PumpWindowMessages();
int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);

}  // namespace mvcam

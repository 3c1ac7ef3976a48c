// The window thread of CShowVideoThread and its window procedure.
#pragma once

#include "capture/display/display_core.h"

#include <w32/types.h>

#include <memory>

namespace mvcam {

constexpr wchar_t kShowVideoWindowClass[] = L"ShowVideoWindow";

// What the window thread starts from; it takes the record over.
struct OwnWindowStart {
  std::shared_ptr<DisplayCore> core;
  HWND parent = nullptr;
  RECT rect{};
  HANDLE ready = nullptr;  // set once the window exists or its creation failed; not owned
};

// Registers the class when missing, creates the window (a visible child of
// the parent, shown without activation, or a visible top-level window),
// reports, and runs the message loop until WM_QUIT; then unregisters the
// class. A window that cannot be created is reported by a message box and
// the loop runs without it. `param` is a heap OwnWindowStart.
DWORD WINAPI OwnWindowThreadMain(LPVOID param);

}  // namespace mvcam

/*
 * Runs a display window on a thread of its own and ties it to a display core. OwnWindowThreadMain
 * registers the class, creates the window with the core as creation parameter, signals the starter
 * and pumps messages. OwnWindowProc finds the core again in the window's extra bytes and offers
 * what it does not handle itself to HandleDisplayMessage. The canvas is a child made in WM_CREATE
 * and deleted in WM_DESTROY, which also ends the loop.
 */
#include "capture/display/own_window.h"

#include "capture/display/display_messages.h"
#include "capture/display/display_window_messages.h"
#include "capture/windowing/window_calls.h"
#include "imaging/canvas/object_container.h"

#include <w32/error.h>
#include <w32/gdi.h>
#include <w32/module.h>
#include <w32/sync.h>
#include <w32/user.h>

#include <cstdio>
#include <mutex>

namespace mvcam {

namespace {

constexpr UINT kCanvasId = 0xFFFF;

// Registering, creating and unregistering the class go one display at a
// time, so one display's window thread never unregisters the class
// between another's look and its window creation.
std::mutex& ClassLock() {
  static std::mutex lock;
  return lock;
}

// Null until WM_NCCREATE has stored the core and again after WM_NCDESTROY; messages in those spans
// get the default handling.
DisplayCore* CoreOf(HWND hwnd) { return reinterpret_cast<DisplayCore*>(GetWindowLongPtrW(hwnd, 0)); }

void CreateCanvas(HWND hwnd, DisplayCore& core) {
  if (core.ownCanvas) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  auto canvas = std::make_unique<CObjectContainer>();
  if (!canvas->Create(hwnd, client, kCanvasId, WS_CHILD | WS_VISIBLE | WS_BORDER | SS_NOTIFY)) return;
  core.ownCanvas = std::move(canvas);
  // Raised after the pointer is in place, and lowered by DeleteCanvas before the reset, so the
  // flag is not true while ownCanvas is empty.
  core.hasOwnCanvas.store(true);
}

void DeleteCanvas(DisplayCore& core) {
  core.hasOwnCanvas.store(false);
  core.ownCanvas.reset();
}

LRESULT CALLBACK OwnWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* core = static_cast<DisplayCore*>(cs->lpCreateParams);
    // WM_NCCREATE comes before WM_CREATE, so the core must be stored here for CreateCanvas to get
    // it.
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(core));
    if (core) core->window.store(hwnd);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  DisplayCore* core = CoreOf(hwnd);
  if (!core) return DefWindowProcW(hwnd, message, wParam, lParam);
  CObjectContainer* canvas = core->ownCanvas.get();
  switch (message) {
    case WM_CREATE:
      CreateCanvas(hwnd, *core);
      return 0;
    case WM_SIZE:
      if (canvas)
        MoveWindow(canvas->GetSafeHwnd(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_MOVE:
      // The posted message runs the case below, which has the canvas redrawn after the move.
      if (IsWindowVisible(hwnd)) PostMessageW(hwnd, WM_PAINT, 0, 0);
      return 0;
    case WM_PAINT:
      if (canvas) InvalidateRect(canvas->GetSafeHwnd(), nullptr, TRUE);
      // The default handling validates this window's update region; without it WM_PAINT would keep
      // coming back.
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_DESTROY:
      // WM_DESTROY reaches a parent before its children, so the canvas object goes while its
      // window still exists.
      DeleteCanvas(*core);
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      core->window.store(nullptr);
      SetWindowLongPtrW(hwnd, 0, 0);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case kDisplayDoubleClick: {
      HWND parent = GetParent(hwnd);
      if (parent) PostMessageW(parent, kDisplayDoubleClick, 0, 0);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
      break;
  }
  if (auto result = HandleDisplayMessage(*core, canvas, message, wParam, lParam)) return *result;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool RegisterOwnWindowClassUnder(HINSTANCE module) {
  WNDCLASSW existing{};
  // Both module and procedure must match, so a class of the same name with another procedure does
  // not pass for this one.
  if (GetClassInfoW(module, kShowVideoWindowClass, &existing) && existing.hInstance == module &&
      existing.lpfnWndProc == OwnWindowProc)
    return true;
  WNDCLASSW wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = OwnWindowProc;
  // Room for the core pointer kept at offset 0.
  wc.cbWndExtra = sizeof(LONG_PTR);
  wc.hInstance = module;
  wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = kShowVideoWindowClass;
  return RegisterClassW(&wc) != 0;
}

HINSTANCE ThisModule() {
  static const char anchor = 0;
  HMODULE module = nullptr;
  // The address of a static variable lies inside the module that holds this code, which identifies
  // it. The reference count is left unchanged, so there is no handle to free.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&anchor), &module);
  return module;
}

// Registers the class for the process's module when it is missing and
// gives the instance it is registered under. The class there may be
// another copy's (a second library that carries the display, or an earlier
// load of this one): it is replaced when it has no windows, else this copy
// registers its own class under its own module.
HINSTANCE RegisterOwnWindowClass() {
  HINSTANCE process = GetModuleHandleW(nullptr);
  WNDCLASSW existing{};
  if (GetClassInfoW(process, kShowVideoWindowClass, &existing) && existing.hInstance == process &&
      existing.lpfnWndProc != OwnWindowProc && !UnregisterClassW(kShowVideoWindowClass, process)) {
    HINSTANCE own = ThisModule();
    return RegisterOwnWindowClassUnder(own) ? own : nullptr;
  }
  return RegisterOwnWindowClassUnder(process) ? process : nullptr;
}

void ReportCreationFailure(DWORD error) {
  wchar_t text[128];
  std::swprintf(text, sizeof(text) / sizeof(text[0]), L"创建视频预览窗口失败，错误码：%d",
                static_cast<int>(error));
  ShowMessageBox(nullptr, text, nullptr, MB_OK);
}

}  // namespace

DWORD WINAPI OwnWindowThreadMain(LPVOID param) {
  std::unique_ptr<OwnWindowStart> start(static_cast<OwnWindowStart*>(param));
  // This reference lasts until the thread returns. The window holds only a raw pointer to the
  // core, so the core must outlive the message loop.
  std::shared_ptr<DisplayCore> core = start->core;
  const RECT& r = start->rect;
  HWND hwnd = nullptr;
  DWORD error = 0;
  HINSTANCE module = nullptr;
  {
    std::lock_guard<std::mutex> lock(ClassLock());
    const DWORD style = start->parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW | WS_VISIBLE;
    module = RegisterOwnWindowClass();
    if (module)
      hwnd = CreateWindowExW(0, kShowVideoWindowClass, kShowVideoWindowClass, style, r.left, r.top,
                             r.right - r.left, r.bottom - r.top, start->parent, nullptr, module,
                             core.get());
    // Read at once, before a later call can replace the code.
    if (!hwnd) error = GetLastError();
  }
  if (hwnd) {
    ShowWindow(hwnd, start->parent ? SW_SHOWNA : SW_SHOW);
  } else {
    ReportCreationFailure(error);
  }
  // Set after a failure too, so the starter is not left waiting for a window that will not come.
  // The record is freed next and the event is not used here again.
  SetEvent(start->ready);
  start.reset();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  {
    std::lock_guard<std::mutex> lock(ClassLock());
    // The call fails while another display still has a window of this class, which then stays
    // registered until a later thread's turn.
    UnregisterClassW(kShowVideoWindowClass, module);
  }
  return 0;
}

}  // namespace mvcam

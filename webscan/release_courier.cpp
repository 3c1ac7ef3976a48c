/*
 * Carries one COM reference inside a message-only window: creation stores a counted pointer in the
 * window's user data, a posted message destroys the window, and WM_NCDESTROY gives the reference
 * up. A window's procedure runs on the thread that made the window, so the release happens there
 * whichever thread posts.
 */
#include "release_courier.h"

#include <mutex>

namespace velmora {
namespace {

const wchar_t kCourierClass[] = L"VelmoraReleaseCourier";
const UINT kGoHomeMessage = WM_APP + 0x12A;

LRESULT CALLBACK CourierProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kGoHomeMessage) {
    DestroyWindow(hwnd);  // the release follows on WM_NCDESTROY
    return 0;
  }
  if (message == WM_NCDESTROY) {
    // Swapping in 0 takes the pointer out as it is read, so it is released once; it is null if the
    // window dies before a pointer was stored.
    auto* object = reinterpret_cast<IUnknown*>(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0));
    if (object) object->Release();  // last: the object may take this module's last use with it
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

HWND MakeReleaseCourier(IUnknown* object) {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = CourierProc;
    wc.lpszClassName = kCourierClass;
    RegisterClassW(&wc);
  });
  HWND courier = CreateWindowExW(0, kCourierClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                 nullptr);
  if (!courier) return nullptr;
  object->AddRef();
  SetWindowLongPtrW(courier, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  return courier;
}

void SendCourierHome(HWND courier) { PostMessageW(courier, kGoHomeMessage, 0, 0); }

}  // namespace velmora

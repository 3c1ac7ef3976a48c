// The virtual screen: GetSystemMetrics, SystemParametersInfoW, GetSysColor,
// GetDpiForWindow, GetDpiForSystem. One 1920x1080 monitor at 96 DPI with a
// 40-pixel task bar at the bottom, metrics of the classic Windows theme.
#include <w32/error.h>
#include <w32/user.h>

extern "C" {

// Answers queries about the screen, colours and DPI from fixed values, so the functions share no
// state and can be called in any order. The sizes depend on one another: a change to the screen,
// task bar, caption or frame has to be repeated in each value worked out from it, including the
// work area.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXFULLSCREEN: return 1920;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return 1080;
    // The work area is 1080 - 40 = 1040 high; less the 23-pixel caption, 1017 remains for the
    // client area.
    case SM_CYFULLSCREEN: return 1040 - 23;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN: return 0;
    // A maximized window extends past the work area by its 4-pixel frame on each side, giving 1928
    // by 1048.
    case SM_CXMAXIMIZED: return 1920 + 2 * 4;
    case SM_CYMAXIMIZED: return 1040 + 2 * 4;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CYSMCAPTION: return 18;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CXMIN: return 136;
    case SM_CYMIN: return 39;
    case SM_CXSIZE:
    case SM_CYSIZE: return 22;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_SWAPBUTTON:
    case SM_REMOTESESSION: return 0;
    // An unknown index gives 0 with no error set, the same value as some real metrics.
    default: return 0;
  }
}

BOOL SystemParametersInfoW(UINT action, UINT, PVOID value, UINT) {
  switch (action) {
    case SPI_GETWORKAREA:
      // A null buffer leaves the switch and ends in the failure return at the bottom.
      if (!value) break;
      *static_cast<RECT*>(value) = RECT{0, 0, 1920, 1040};
      return TRUE;
    case SPI_GETWHEELSCROLLLINES:
      if (!value) break;
      *static_cast<UINT*>(value) = 3;
      return TRUE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Colours are COLORREF values, 0x00BBGGRR, with red in the lowest byte.
DWORD GetSysColor(int index) {
  switch (index) {
    case COLOR_WINDOW: return 0x00FFFFFF;
    case COLOR_WINDOWTEXT:
    case COLOR_BTNTEXT:
    case COLOR_WINDOWFRAME: return 0x00000000;
    case COLOR_BTNFACE: return 0x00F0F0F0;
    case COLOR_BTNSHADOW: return 0x00A0A0A0;
    case COLOR_BTNHIGHLIGHT:
    case COLOR_HIGHLIGHTTEXT: return 0x00FFFFFF;
    case COLOR_GRAYTEXT: return 0x006D6D6D;
    // Blue is 0xD7, green 0x78 and red 0, so this is a strong blue.
    case COLOR_HIGHLIGHT: return 0x00D77800;
    case COLOR_DESKTOP: return 0x00000000;
    case COLOR_ACTIVECAPTION: return 0x00D1B499;
    case COLOR_SCROLLBAR: return 0x00C8C8C8;
    default: return 0x00000000;
  }
}

// An invalid window gives 0; a valid one gives 96, the same as the system DPI.
UINT GetDpiForWindow(HWND hwnd) { return IsWindow(hwnd) ? USER_DEFAULT_SCREEN_DPI : 0; }

UINT GetDpiForSystem() { return USER_DEFAULT_SCREEN_DPI; }

}  // extern "C"

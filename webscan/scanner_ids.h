// Identifiers and registry names of the scanner control.
#pragma once

#include <w32/com.h>

namespace velmora {

W32_DEFINE_GUID(LIBID_VelmoraScannerLib, 0x5E384461, 0x0448, 0x4175, 0xA5, 0x99, 0x0E, 0x77, 0xF4,
                0x5D, 0xE5, 0x10);
// Clients that create the control by CLSID look it up under this value, so a changed value leaves
// them without it.
W32_DEFINE_GUID(CLSID_VelmoraScanner, 0xD3F4ADDE, 0x8E95, 0x42C3, 0x88, 0x6E, 0x84, 0x5F, 0x65,
                0xFC, 0x64, 0x50);
W32_DEFINE_GUID(DIID__DVelmoraScanner, 0xC27933C5, 0x7B1A, 0x4019, 0xAC, 0x00, 0x58, 0x46, 0x20,
                0x54, 0x0C, 0xD6);
W32_DEFINE_GUID(DIID__DVelmoraScannerEvents, 0xEEFE443E, 0xCD8E, 0x4922, 0x82, 0x35, 0xA8, 0xB1,
                0xA2, 0x7C, 0x97, 0xDA);

// Scripts that create the control by name pass this text, whose last part is the version.
constexpr wchar_t kProgId[] = L"VELMORASCANNER.VelmoraScannerCtrl.1";
constexpr wchar_t kTypeName[] = L"VelmoraScanner Control";
constexpr wchar_t kTypeLibHelp[] = L"VelmoraScanner ActiveX Control module";
constexpr DWORD kMiscStatus = 0x20191;

// Event DISPIDs.
constexpr DISPID kEndUpload = 1;
// A sink receives an event by its number, so each DISPID has to match the type library's.
constexpr DISPID kEndDownload = 2;
constexpr DISPID kEndCheckDev = 3;

}  // namespace velmora

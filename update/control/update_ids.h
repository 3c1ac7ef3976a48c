// Identifiers and registry names of the update control.
#pragma once

#include <w32/com.h>

namespace velmora_update {

// These values are binary identities: registrations and compiled clients hold copies of them, so
// changing one cuts those off from the control.
W32_DEFINE_GUID(LIBID_VelmoraUpdateLib, 0xF78EA0C8, 0x005A, 0x4CC6, 0x84, 0xB2, 0xC9, 0x5A, 0x0B,
                0x9F, 0x16, 0x32);
W32_DEFINE_GUID(CLSID_VelmoraUpdate, 0x2CB0184A, 0xE407, 0x4AC4, 0x8E, 0x92, 0x14, 0xD3, 0xCB,
                0x82, 0xFC, 0x42);
W32_DEFINE_GUID(DIID__DVelmoraUpdate, 0x7E862AC2, 0x92CF, 0x4791, 0x90, 0xCD, 0x88, 0x9A, 0x36,
                0x79, 0xFF, 0x13);
W32_DEFINE_GUID(DIID__DVelmoraUpdateEvents, 0x37001ABE, 0x24FF, 0x44FE, 0xA3, 0x06, 0x65, 0xA2,
                0x05, 0x35, 0xE4, 0x15);

constexpr wchar_t kProgId[] = L"VELMORAUPDATE.VelmoraUpdateCtrl.1";
constexpr wchar_t kTypeName[] = L"VelmoraUpdate Control";
constexpr wchar_t kTypeLibHelp[] = L"VelmoraUpdate.hlp";
constexpr DWORD kMiscStatus = 0x20191;
// Dispatch calls carry this number rather than a name, so it has to agree with the type library.
constexpr DISPID kEndUpdate = 1;

}  // namespace velmora_update

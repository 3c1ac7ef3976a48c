// GUIDs: the 16-byte identifiers of COM classes and interfaces.
#pragma once

#include <w32/types.h>

#include <cstring>

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");

using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPIID = IID*;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// Defines a GUID constant with the Windows argument order:
//   W32_DEFINE_GUID(IID_IFoo, 0x12345678, 0x1234, 0x1234,
//                   0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0);
// The constant is an inline variable: one object however many files
// include the header.
#define W32_DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  inline constexpr GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}
#ifndef DEFINE_GUID
#define DEFINE_GUID W32_DEFINE_GUID
#endif

W32_DEFINE_GUID(GUID_NULL, 0x00000000, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0);
W32_DEFINE_GUID(IID_NULL, 0x00000000, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0);
W32_DEFINE_GUID(CLSID_NULL, 0x00000000, 0x0000, 0x0000, 0, 0, 0, 0, 0, 0, 0, 0);

namespace w32 {

// The interface id of interface type T, bound with W32_DECLARE_IID. ComPtr
// and ComObject find an interface's id through it.
template <class T>
struct InterfaceId;

template <class T>
constexpr const GUID& IidOf() {
  return InterfaceId<T>::value;
}

}  // namespace w32

// Binds interface type `type` to its id constant `iid` (at global scope).
#define W32_DECLARE_IID(type, iid)              \
  template <>                                   \
  struct w32::InterfaceId<type> {               \
    static constexpr const GUID& value = iid;   \
  }

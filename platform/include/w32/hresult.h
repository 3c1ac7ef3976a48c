// HRESULT values with their Windows numbers.
#pragma once

#include <w32/types.h>

// Tests the sign bit alone, so S_FALSE (1) succeeds as well; comparing with S_OK is the stricter
// test.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
// The parts are not masked, so code must fit 16 bits or it spills into the facility.
// MAKE_HRESULT(1, 7, 5) is 0x80070005, E_ACCESSDENIED.
#define MAKE_HRESULT(sev, fac, code) \
  static_cast<HRESULT>((static_cast<uint32_t>(sev) << 31) | (static_cast<uint32_t>(fac) << 16) | \
                       static_cast<uint32_t>(code))
#define FACILITY_WIN32 7
// Zero and negative values pass unchanged, so 0 stays S_OK and a finished HRESULT is not wrapped
// twice; error 2 becomes 0x80070002. The argument is evaluated twice, so pass a variable, not a
// call with side effects.
#define HRESULT_FROM_WIN32(x)                                                    \
  (static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x)                      \
                                : static_cast<HRESULT>((static_cast<uint32_t>(x) & 0x0000FFFF) | \
                                                       (FACILITY_WIN32 << 16) | 0x80000000u))
// Undoes the wrapping of a Win32 error: 0x80070057 gives 0x57, 87.
#define HRESULT_CODE(hr) ((hr) & 0xFFFF)

#define S_OK static_cast<HRESULT>(0)
// A success code for "done, but the answer is no" or "nothing to do"; FAILED does not catch it.
#define S_FALSE static_cast<HRESULT>(1)
#define E_NOTIMPL static_cast<HRESULT>(0x80004001u)
#define E_NOINTERFACE static_cast<HRESULT>(0x80004002u)
#define E_POINTER static_cast<HRESULT>(0x80004003u)
#define E_ABORT static_cast<HRESULT>(0x80004004u)
#define E_FAIL static_cast<HRESULT>(0x80004005u)
#define E_UNEXPECTED static_cast<HRESULT>(0x8000FFFFu)
// The 0x8007 values are wrapped Win32 errors: 5, 6, 14 and 87 here, equal to what
// HRESULT_FROM_WIN32 gives for them.
#define E_ACCESSDENIED static_cast<HRESULT>(0x80070005u)
#define E_HANDLE static_cast<HRESULT>(0x80070006u)
#define E_OUTOFMEMORY static_cast<HRESULT>(0x8007000Eu)
#define E_INVALIDARG static_cast<HRESULT>(0x80070057u)
#define CLASS_E_NOAGGREGATION static_cast<HRESULT>(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE static_cast<HRESULT>(0x80040111u)
#define REGDB_E_CLASSNOTREG static_cast<HRESULT>(0x80040154u)
#define CO_E_NOTINITIALIZED static_cast<HRESULT>(0x800401F0u)
#define CO_E_CLASSSTRING static_cast<HRESULT>(0x800401F3u)
#define CO_E_OBJNOTREG static_cast<HRESULT>(0x800401FBu)
#define RPC_E_CHANGED_MODE static_cast<HRESULT>(0x80010106u)
#define DISP_E_UNKNOWNNAME static_cast<HRESULT>(0x80020006u)
#define DISP_E_MEMBERNOTFOUND static_cast<HRESULT>(0x80020003u)
#define DISP_E_TYPEMISMATCH static_cast<HRESULT>(0x80020005u)
#define DISP_E_BADVARTYPE static_cast<HRESULT>(0x80020008u)
#define DISP_E_OVERFLOW static_cast<HRESULT>(0x8002000Au)
#define DISP_E_BADPARAMCOUNT static_cast<HRESULT>(0x8002000Eu)
#define DISP_E_PARAMNOTFOUND static_cast<HRESULT>(0x80020004u)
#define TYPE_E_ELEMENTNOTFOUND static_cast<HRESULT>(0x8002802Bu)
#define CONNECT_E_NOCONNECTION static_cast<HRESULT>(0x80040200u)
#define CONNECT_E_ADVISELIMIT static_cast<HRESULT>(0x80040201u)
#define CONNECT_E_CANNOTCONNECT static_cast<HRESULT>(0x80040202u)

// ITypeInfo with the parts of its records that callers of a dispatch
// interface read: the member list (functions, their DISPIDs, parameter and
// result types) and the names. Members this layer does not describe take
// untyped pointers and answer E_NOTIMPL.
#pragma once

#include <w32/com/dispatch.h>

// The unsigned literal does not fit a signed 32-bit HRESULT; the cast turns it negative, which is
// how failure codes are recognised.
#define DISP_E_NONAMEDARGS static_cast<HRESULT>(0x80020007u)
#define DISP_E_EXCEPTION static_cast<HRESULT>(0x80020009u)

// The values come from position, counting from 0 (TKIND_DISPATCH is 4), so a new kind in the
// middle would renumber those after it.
enum TYPEKIND { TKIND_ENUM, TKIND_RECORD, TKIND_MODULE, TKIND_INTERFACE, TKIND_DISPATCH,
                TKIND_COCLASS, TKIND_ALIAS, TKIND_UNION, TKIND_MAX };
enum FUNCKIND { FUNC_VIRTUAL, FUNC_PUREVIRTUAL, FUNC_NONVIRTUAL, FUNC_STATIC, FUNC_DISPATCH };
// The values equal the DISPATCH_ flags, so a kind can be tested against the flags word of Invoke
// with a bitwise and.
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4,
                  INVOKE_PROPERTYPUTREF = 8 };
enum CALLCONV { CC_FASTCALL = 0, CC_CDECL = 1, CC_STDCALL = 4 };

struct TYPEDESC {
  void* lptdesc;
  VARTYPE vt;
};
struct PARAMDESC {
  void* pparamdescex;
  USHORT wParamFlags;
};
struct ELEMDESC {
  TYPEDESC tdesc;
  PARAMDESC paramdesc;
};
// lprgelemdescParam points at cParams elements in call order, while DISPPARAMS::rgvarg runs
// backwards: with three parameters, element 0 describes rgvarg[2]. The result type is in
// elemdescFunc.
struct FUNCDESC {
  MEMBERID memid;
  SCODE* lprgscode;
  ELEMDESC* lprgelemdescParam;
  FUNCKIND funckind;
  INVOKEKIND invkind;
  CALLCONV callconv;
  SHORT cParams;
  SHORT cParamsOpt;
  SHORT oVft;
  SHORT cScodes;
  ELEMDESC elemdescFunc;
  WORD wFuncFlags;
};
struct TYPEATTR {
  GUID guid;
  LCID lcid;
  DWORD dwReserved;
  MEMBERID memidConstructor;
  MEMBERID memidDestructor;
  LPOLESTR lpstrSchema;
  ULONG cbSizeInstance;
  TYPEKIND typekind;
  // Bounds the index of GetFuncDesc: 0 to cFuncs - 1.
  WORD cFuncs;
  WORD cVars;
  WORD cImplTypes;
  WORD cbSizeVft;
  WORD cbAlignment;
  WORD wTypeFlags;
  WORD wMajorVerNum;
  WORD wMinorVerNum;
  TYPEDESC tdescAlias;
};

W32_DEFINE_GUID(IID_ITypeInfo, 0x00020401, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x46);

// The declaration order is the table layout callers rely on: after the three IUnknown slots,
// GetTypeAttr is slot 3 and ReleaseVarDesc slot 21. Moving or inserting a method breaks callers
// already built.
struct ITypeInfo : IUnknown {
  STDMETHOD(GetTypeAttr)(TYPEATTR** attr) PURE;
  STDMETHOD(GetTypeComp)(void** comp) PURE;
  STDMETHOD(GetFuncDesc)(UINT index, FUNCDESC** desc) PURE;
  STDMETHOD(GetVarDesc)(UINT index, void** desc) PURE;
  // Gives the member's own name first, then its parameters' names, at most `max` in all; the
  // caller frees each BSTR.
  STDMETHOD(GetNames)(MEMBERID id, BSTR* names, UINT max, UINT* count) PURE;
  STDMETHOD(GetRefTypeOfImplType)(UINT index, DWORD* ref) PURE;
  STDMETHOD(GetImplTypeFlags)(UINT index, INT* flags) PURE;
  STDMETHOD(GetIDsOfNames)(LPOLESTR* names, UINT count, MEMBERID* ids) PURE;
  STDMETHOD(Invoke)(PVOID instance, MEMBERID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* exception, UINT* argError) PURE;
  STDMETHOD(GetDocumentation)(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                              BSTR* helpFile) PURE;
  STDMETHOD(GetDllEntry)(MEMBERID id, INVOKEKIND kind, BSTR* dll, BSTR* name, WORD* ordinal) PURE;
  STDMETHOD(GetRefTypeInfo)(DWORD ref, ITypeInfo** info) PURE;
  STDMETHOD(AddressOfMember)(MEMBERID id, INVOKEKIND kind, PVOID* address) PURE;
  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, PVOID* object) PURE;
  STDMETHOD(GetMops)(MEMBERID id, BSTR* mops) PURE;
  STDMETHOD(GetContainingTypeLib)(void** lib, UINT* index) PURE;
  // Records from GetTypeAttr, GetFuncDesc and GetVarDesc go back through the matching release
  // method of the same object, before the caller drops its reference to it.
  STDMETHOD_(void, ReleaseTypeAttr)(TYPEATTR* attr) PURE;
  STDMETHOD_(void, ReleaseFuncDesc)(FUNCDESC* desc) PURE;
  STDMETHOD_(void, ReleaseVarDesc)(void* desc) PURE;

 protected:
  ~ITypeInfo() = default;
};

// InterfaceId has no general definition, so IidOf<ITypeInfo>() compiles only with this binding.
W32_DECLARE_IID(ITypeInfo, IID_ITypeInfo);

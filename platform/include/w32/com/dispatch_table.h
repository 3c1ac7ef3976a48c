// Dispatch interfaces described by a table: one entry per method with its
// DISPID, name, parameter types and result type. The same table answers
// GetIDsOfNames, checks and coerces the arguments of Invoke (through
// VariantChangeType, with the DISP_E_ errors a scripting framework gives)
// and serves the interface's ITypeInfo.
#pragma once

#include <w32/com/com_object.h>
#include <w32/com/typeinfo.h>

#include <functional>
#include <string>
#include <vector>

namespace w32 {

struct DispatchEntry {
  DISPID id;
  std::wstring name;
  VARTYPE result;               // VT_EMPTY: the method gives nothing
  std::vector<VARTYPE> params;  // in call order
  std::vector<std::wstring> paramNames;
  std::wstring help;            // help string
};

class W32API DispatchTable {
 public:
  DispatchTable(const IID& iid, std::wstring name, std::vector<DispatchEntry> entries);

  const IID& iid() const { return iid_; }
  const std::wstring& name() const { return name_; }
  const std::vector<DispatchEntry>& entries() const { return entries_; }
  const DispatchEntry* Find(DISPID id) const;
  // Names compare without case.
  const DispatchEntry* Find(std::wstring_view name) const;

  // IDispatch::GetIDsOfNames over the table: the first name is the member,
  // further names its parameters.
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const;

  // The arguments of one call, coerced to the entry's types in call order.
  using Call = std::function<HRESULT(const DispatchEntry& entry, VARIANT* args, VARIANT* result)>;
  // IDispatch::Invoke over the table: finds the entry, refuses named
  // arguments (DISP_E_NONAMEDARGS) and a wrong count (DISP_E_BADPARAMCOUNT),
  // coerces each argument (DISP_E_TYPEMISMATCH with `argError` set to the
  // argument's position in `params->rgvarg`), then calls `call`.
  HRESULT Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, UINT* argError,
                 const Call& call) const;

  // A new ITypeInfo of the interface (TKIND_DISPATCH); the table must
  // outlive it.
  ITypeInfo* NewTypeInfo(WORD majorVersion = 1, WORD minorVersion = 0) const;

 private:
  IID iid_;
  std::wstring name_;
  std::vector<DispatchEntry> entries_;
};

}  // namespace w32

// Table-driven IDispatch: lookup, argument checks and coercion, type info.
#include <w32/com/dispatch_table.h>
#include <w32/com/runtime.h>

#include <cwctype>
#include <new>

namespace w32 {
namespace {

// Compares without regard to case, character by character in the current C locale. Equal lengths
// are checked first, so the index stays within both views.
bool SameName(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
      return false;
  return true;
}

// One argument to `vt`: interfaces are handed through (a null one for an
// empty or null value), the rest goes through VariantChangeType.
HRESULT Coerce(const VARIANT& in, VARTYPE vt, VARIANT* out) {
  const VARIANT* src = &in;
  // A variable passed by reference arrives as a VARIANT pointing at another one. One level is
  // followed, so the tests below see the real value.
  if (in.vt == (VT_BYREF | VT_VARIANT) && in.pvarVal) src = in.pvarVal;
  if (vt == VT_VARIANT) return VariantCopy(out, src);
  if (vt == VT_DISPATCH) {
    // Strips the by-reference flag: 0x4009 becomes 9, VT_DISPATCH. The pointer is then read
    // through ppunkVal, one level deeper than for a plain interface.
    VARTYPE base = src->vt & static_cast<VARTYPE>(~VT_BYREF);
    IUnknown* u = nullptr;
    if (src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) u = src->punkVal;
    else if (base == VT_DISPATCH || base == VT_UNKNOWN) u = src->ppunkVal ? *src->ppunkVal : nullptr;
    else if (src->vt == VT_EMPTY || src->vt == VT_NULL) u = nullptr;
    else return DISP_E_TYPEMISMATCH;
    // The type is set with a null pointer before the query, so the caller can clear the result
    // whatever happens. A successful query adds a reference, which that clearing releases.
    out->vt = VT_DISPATCH;
    out->pdispVal = nullptr;
    if (u && FAILED(u->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&out->pdispVal))))
      return DISP_E_TYPEMISMATCH;
    return S_OK;
  }
  HRESULT hr = VariantChangeType(out, src, 0, vt);
  // Overflow is kept as its own error, so a number too large for the type can be told from a value
  // of the wrong kind. Every other failure becomes a type mismatch.
  if (hr == DISP_E_OVERFLOW) return hr;
  return FAILED(hr) ? DISP_E_TYPEMISMATCH : S_OK;
}

// Describes a DispatchTable through ITypeInfo, reading names, ids and types from the table on each
// call. It is for description only, so Invoke and CreateInstance return E_NOTIMPL. The table is
// held by reference and must outlive the object.
class TableTypeInfo : public ComObject<ITypeInfo> {
 public:
  TableTypeInfo(const DispatchTable& table, WORD major, WORD minor)
      : table_(table), major_(major), minor_(minor) {}

  // The structure is allocated here and belongs to the caller until it is handed back through
  // ReleaseTypeAttr.
  STDMETHODIMP GetTypeAttr(TYPEATTR** attr) override {
    if (!attr) return E_INVALIDARG;
    auto* a = new (std::nothrow) TYPEATTR{};
    if (!a) return E_OUTOFMEMORY;
    a->guid = table_.iid();
    a->memidConstructor = DISPID_UNKNOWN;
    a->memidDestructor = DISPID_UNKNOWN;
    a->typekind = TKIND_DISPATCH;
    a->cFuncs = static_cast<WORD>(table_.entries().size());
    // A dispatch interface has the seven methods of IDispatch: three from IUnknown and four of its
    // own.
    a->cbSizeVft = 7 * sizeof(void*);
    a->cbAlignment = sizeof(void*);
    a->wMajorVerNum = major_;
    a->wMinorVerNum = minor_;
    *attr = a;
    return S_OK;
  }
  STDMETHODIMP GetTypeComp(void**) override { return E_NOTIMPL; }
  STDMETHODIMP GetFuncDesc(UINT index, FUNCDESC** desc) override {
    if (!desc) return E_INVALIDARG;
    if (index >= table_.entries().size()) return TYPE_E_ELEMENTNOTFOUND;
    const DispatchEntry& e = table_.entries()[index];
    auto* d = new (std::nothrow) FUNCDESC{};
    if (!d) return E_OUTOFMEMORY;
    d->memid = e.id;
    d->funckind = FUNC_DISPATCH;
    d->invkind = INVOKE_FUNC;
    d->callconv = CC_STDCALL;
    d->cParams = static_cast<SHORT>(e.params.size());
    // In the table VT_EMPTY marks a method without a result; type info expresses that as VT_VOID.
    d->elemdescFunc.tdesc.vt = e.result == VT_EMPTY ? static_cast<VARTYPE>(VT_VOID) : e.result;
    if (!e.params.empty()) {
      d->lprgelemdescParam = new (std::nothrow) ELEMDESC[e.params.size()]{};
      // The descriptor hasn't been handed out yet, so it must be freed here when its parameter
      // array can't be allocated.
      if (!d->lprgelemdescParam) {
        delete d;
        return E_OUTOFMEMORY;
      }
      for (size_t i = 0; i < e.params.size(); ++i) d->lprgelemdescParam[i].tdesc.vt = e.params[i];
    }
    *desc = d;
    return S_OK;
  }
  STDMETHODIMP GetVarDesc(UINT, void**) override { return TYPE_E_ELEMENTNOTFOUND; }
  // Returns the method's name first, then its parameter names, up to max. With two parameters and
  // max 2, the caller gets the method and the first parameter, and count is 2. The caller frees
  // the strings.
  STDMETHODIMP GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
    if (!names || !count) return E_INVALIDARG;
    const DispatchEntry* e = table_.Find(id);
    if (!e) return TYPE_E_ELEMENTNOTFOUND;
    UINT n = 0;
    if (n < max) names[n++] = SysAllocString(e->name.c_str());
    for (size_t i = 0; i < e->paramNames.size() && n < max; ++i)
      names[n++] = SysAllocString(e->paramNames[i].c_str());
    *count = n;
    return S_OK;
  }
  STDMETHODIMP GetRefTypeOfImplType(UINT, DWORD*) override { return TYPE_E_ELEMENTNOTFOUND; }
  STDMETHODIMP GetImplTypeFlags(UINT, INT*) override { return TYPE_E_ELEMENTNOTFOUND; }
  STDMETHODIMP GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    return table_.GetIDsOfNames(names, count, ids);
  }
  STDMETHODIMP Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  STDMETHODIMP GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* helpContext,
                                BSTR* helpFile) override {
    std::wstring n = table_.name(), d;
    // DISPID_UNKNOWN asks about the interface itself, which has a name but no help text. Each
    // output is optional.
    if (id != DISPID_UNKNOWN) {
      const DispatchEntry* e = table_.Find(id);
      if (!e) return TYPE_E_ELEMENTNOTFOUND;
      n = e->name;
      d = e->help;
    }
    if (name) *name = SysAllocString(n.c_str());
    if (doc) *doc = d.empty() ? nullptr : SysAllocString(d.c_str());
    if (helpContext) *helpContext = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  STDMETHODIMP GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return E_NOTIMPL; }
  STDMETHODIMP GetRefTypeInfo(DWORD, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override { return E_NOTIMPL; }
  STDMETHODIMP CreateInstance(IUnknown*, REFIID, PVOID*) override { return E_NOTIMPL; }
  STDMETHODIMP GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainingTypeLib(void**, UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  // Undoes GetFuncDesc: the parameter array goes first, then the descriptor. The array is null for
  // a method without parameters, which delete[] accepts.
  STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC* desc) override {
    if (!desc) return;
    delete[] desc->lprgelemdescParam;
    delete desc;
  }
  STDMETHODIMP_(void) ReleaseVarDesc(void*) override {}

 protected:
  void* QueryExtra(REFIID) override { return nullptr; }

 private:
  const DispatchTable& table_;
  WORD major_, minor_;
};

}  // namespace

DispatchTable::DispatchTable(const IID& iid, std::wstring name, std::vector<DispatchEntry> entries)
    : iid_(iid), name_(std::move(name)), entries_(std::move(entries)) {}

// A linear search where the first match wins, so ids should be unique within a table. The pointer
// refers into entries_ and lasts as long as the table.
const DispatchEntry* DispatchTable::Find(DISPID id) const {
  for (const auto& e : entries_)
    if (e.id == id) return &e;
  return nullptr;
}

const DispatchEntry* DispatchTable::Find(std::wstring_view name) const {
  for (const auto& e : entries_)
    if (SameName(e.name, name)) return &e;
  return nullptr;
}

// The first name is the member and the rest are its parameters, whose ids are their positions from
// zero. For Move(x, y), the names Move, Y give Move's id and 1. Every id is filled in even when
// some names are unknown, and those get DISPID_UNKNOWN.
HRESULT DispatchTable::GetIDsOfNames(LPOLESTR* names, UINT count, DISPID* ids) const {
  if (!names || !ids) return E_INVALIDARG;
  if (count == 0) return S_OK;
  const DispatchEntry* e = names[0] ? Find(std::wstring_view(names[0])) : nullptr;
  ids[0] = e ? e->id : DISPID_UNKNOWN;
  HRESULT hr = e ? S_OK : DISP_E_UNKNOWNNAME;
  for (UINT i = 1; i < count; ++i) {
    ids[i] = DISPID_UNKNOWN;
    if (e && names[i]) {
      for (size_t p = 0; p < e->paramNames.size(); ++p)
        if (SameName(e->paramNames[p], names[i])) ids[i] = static_cast<DISPID>(p);
    }
    if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

// Checks the call against the table, converts the arguments into its own copies and passes them to
// the callback in declared order. The count must match exactly, as there are no optional or named
// arguments.
HRESULT DispatchTable::Invoke(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                              UINT* argError, const Call& call) const {
  const DispatchEntry* e = Find(id);
  if (!e) return DISP_E_MEMBERNOTFOUND;
  // A property read is accepted as a method call, since a caller that uses the result may set that
  // flag. Property writes alone are refused.
  if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  if (!params) params = &none;
  if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
  if (params->cArgs != e->params.size()) return DISP_E_BADPARAMCOUNT;
  if (params->cArgs && !params->rgvarg) return E_INVALIDARG;
  std::vector<VARIANT> args(e->params.size());
  // All are initialised before any conversion, so the clean-up at the end can clear every one,
  // including those never reached after a failure.
  for (auto& a : args) VariantInit(&a);
  HRESULT hr = S_OK;
  for (size_t i = 0; i < args.size() && SUCCEEDED(hr); ++i) {
    // With three arguments, the first parameter is read from position 2 and the last from position
    // 0. On failure argError gets this position, not the parameter's number.
    UINT position = params->cArgs - 1 - static_cast<UINT>(i);  // rgvarg is in reverse order
    hr = Coerce(params->rgvarg[position], e->params[i], &args[i]);
    if (FAILED(hr) && argError) *argError = position;
  }
  if (SUCCEEDED(hr)) {
    VARIANT out;
    VariantInit(&out);
    hr = call(*e, args.data(), &out);
    if (SUCCEEDED(hr) && result) {
      // The old value in the caller's result is cleared first, so it must be an initialised
      // VARIANT. Ownership of out then moves with the bitwise copy, which is why out isn't cleared
      // on this path.
      VariantClear(result);
      *result = out;
    } else {
      VariantClear(&out);
    }
  }
  for (auto& a : args) VariantClear(&a);
  return hr;
}

// Returns null when memory runs out. The new object refers to this table, so the table must stay
// alive as long as it.
ITypeInfo* DispatchTable::NewTypeInfo(WORD majorVersion, WORD minorVersion) const {
  return new (std::nothrow) TableTypeInfo(*this, majorVersion, minorVersion);
}

}  // namespace w32

// One-dimensional SAFEARRAYs. The element type lives in the 4 bytes before
// the descriptor, as FADF_HAVEVARTYPE says.
#include <w32/com/dispatch.h>
#include <w32/com/safearray.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// One allocation holds the element type and the descriptor. Callers only see a pointer to array,
// and BlockOf finds the way back.
struct Block {
  DWORD vt;
  SAFEARRAY array;
};

// Valid only for a descriptor that lies inside a Block, as those from SafeArrayCreateVector do.
// offsetof takes care of any padding between the two members.
Block* BlockOf(SAFEARRAY* a) {
  return reinterpret_cast<Block*>(reinterpret_cast<char*>(a) - offsetof(Block, array));
}

// Zero means the type can't be an array element, and SafeArrayCreateVector refuses it.
ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1: case VT_UI1: return 1;
    case VT_I2: case VT_UI2: case VT_BOOL: return 2;
    case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
    case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

USHORT FeaturesOf(VARTYPE vt) {
  USHORT f = FADF_HAVEVARTYPE;
  if (vt == VT_BSTR) f |= FADF_BSTR;
  if (vt == VT_UNKNOWN) f |= FADF_UNKNOWN;
  if (vt == VT_DISPATCH) f |= FADF_DISPATCH;
  if (vt == VT_VARIANT) f |= FADF_VARIANT;
  return f;
}

// Releases what the element owns and leaves it empty, so clearing the same slot twice does no
// harm. Plain numbers own nothing and keep their value.
void ClearElement(VARTYPE vt, void* p) {
  switch (vt) {
    case VT_BSTR:
      SysFreeString(*static_cast<BSTR*>(p));
      *static_cast<BSTR*>(p) = nullptr;
      break;
    case VT_UNKNOWN: case VT_DISPATCH:
      if (auto u = *static_cast<IUnknown**>(p)) u->Release();
      *static_cast<IUnknown**>(p) = nullptr;
      break;
    case VT_VARIANT:
      VariantClear(static_cast<VARIANT*>(p));
      break;
    default:
      break;
  }
}

// Makes an independent copy in raw storage. Whatever was at the destination is overwritten without
// being released, so it must be empty or uninitialised.
HRESULT CopyElement(VARTYPE vt, void* to, const void* from) {
  switch (vt) {
    case VT_BSTR: {
      BSTR src = *static_cast<const BSTR*>(from);
      // Copied by byte length, so embedded nulls and odd byte counts survive. A null string stays
      // null and isn't an error.
      BSTR copy = src ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(src), SysStringByteLen(src))
                      : nullptr;
      if (src && !copy) return E_OUTOFMEMORY;
      *static_cast<BSTR*>(to) = copy;
      return S_OK;
    }
    case VT_UNKNOWN: case VT_DISPATCH: {
      IUnknown* u = *static_cast<IUnknown* const*>(from);
      if (u) u->AddRef();
      *static_cast<IUnknown**>(to) = u;
      return S_OK;
    }
    case VT_VARIANT:
      // The destination may hold random bytes, and VariantCopy clears its target first, so it has
      // to be a valid empty VARIANT.
      VariantInit(static_cast<VARIANT*>(to));
      return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    default:
      std::memcpy(to, from, ElementSize(vt));
      return S_OK;
  }
}

void* ElementAt(SAFEARRAY* a, LONG* indices, HRESULT* hr) {
  if (!a || !indices) {
    *hr = E_INVALIDARG;
    return nullptr;
  }
  // Turns the caller's index into an offset from zero. With lower bound 1 and three elements,
  // index 3 gives offset 2, while index 4 gives 3 and is rejected, as is index 0.
  LONG i = indices[0] - a->rgsabound[0].lLbound;
  if (indices[0] < a->rgsabound[0].lLbound || static_cast<ULONG>(i) >= a->rgsabound[0].cElements) {
    *hr = DISP_E_BADINDEX;
    return nullptr;
  }
  *hr = S_OK;
  return static_cast<char*>(a->pvData) + static_cast<size_t>(i) * a->cbElements;
}

}  // namespace

extern "C" {

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  ULONG size = ElementSize(vt);
  // Keeps the data within 0x7FFFFFFF bytes without a multiplication that could overflow. For
  // 8-byte elements the limit is 268435455.
  if (!size || elements > 0x7FFFFFFFu / size) return nullptr;
  auto* block = static_cast<Block*>(std::calloc(1, sizeof(Block)));
  if (!block) return nullptr;
  // An empty array still gets room for one element, because calloc may return null for zero bytes
  // and that would look like a failure. Zeroed memory also makes each element a null pointer or an
  // empty VARIANT, ready to be cleared.
  void* data = std::calloc(elements ? elements : 1, size);
  if (!data) {
    std::free(block);
    return nullptr;
  }
  block->vt = vt;
  SAFEARRAY* a = &block->array;
  a->cDims = 1;
  a->fFeatures = FeaturesOf(vt);
  a->cbElements = size;
  a->pvData = data;
  a->rgsabound[0].cElements = elements;
  a->rgsabound[0].lLbound = lowerBound;
  return a;
}

// Only one dimension is supported; any other count gives null.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  if (dims != 1 || !bounds) return nullptr;
  return SafeArrayCreateVector(vt, bounds[0].lLbound, bounds[0].cElements);
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
  if (!a) return S_OK;
  // A locked array is left whole, since someone may still be using its data pointer.
  if (a->cLocks) return DISP_E_ARRAYISLOCKED;
  Block* block = BlockOf(a);
  VARTYPE vt = static_cast<VARTYPE>(block->vt);
  for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i)
    ClearElement(vt, static_cast<char*>(a->pvData) + static_cast<size_t>(i) * a->cbElements);
  std::free(a->pvData);
  std::free(block);
  return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* a, SAFEARRAY** copy) {
  if (!a || !copy) return E_INVALIDARG;
  VARTYPE vt = static_cast<VARTYPE>(BlockOf(a)->vt);
  // The new array has its own lock count of zero, even when the source is locked.
  SAFEARRAY* c = SafeArrayCreateVector(vt, a->rgsabound[0].lLbound, a->rgsabound[0].cElements);
  if (!c) return E_OUTOFMEMORY;
  for (ULONG i = 0; i < a->rgsabound[0].cElements; ++i) {
    size_t off = static_cast<size_t>(i) * a->cbElements;
    HRESULT hr = CopyElement(vt, static_cast<char*>(c->pvData) + off,
                             static_cast<char*>(a->pvData) + off);
    if (FAILED(hr)) {
      // Elements not yet copied are still zero, so destroying the partial copy releases only what
      // was copied.
      SafeArrayDestroy(c);
      return hr;
    }
  }
  *copy = c;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* a) { return a ? a->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
  if (!a || !vt) return E_INVALIDARG;
  *vt = static_cast<VARTYPE>(BlockOf(a)->vt);
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
  if (!a || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = a->rgsabound[0].lLbound;
  return S_OK;
}

// The bound is inclusive: lower bound 0 with five elements gives 4. An empty array gives one less
// than its lower bound.
HRESULT SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
  if (!a || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = a->rgsabound[0].lLbound + static_cast<LONG>(a->rgsabound[0].cElements) - 1;
  return S_OK;
}

// The caller gets its own copy and must free or release it. Anything already in value is
// overwritten, not released.
HRESULT SafeArrayGetElement(SAFEARRAY* a, LONG* indices, void* value) {
  HRESULT hr;
  void* p = ElementAt(a, indices, &hr);
  if (!p) return hr;
  if (!value) return E_INVALIDARG;
  return CopyElement(static_cast<VARTYPE>(BlockOf(a)->vt), value, p);
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, LONG* indices, void* value) {
  HRESULT hr;
  void* p = ElementAt(a, indices, &hr);
  if (!p) return hr;
  // For strings and interfaces a null value is the element itself and stores null. For other types
  // value must point to the data.
  if (!value && BlockOf(a)->vt != VT_BSTR && BlockOf(a)->vt != VT_UNKNOWN &&
      BlockOf(a)->vt != VT_DISPATCH)
    return E_INVALIDARG;
  VARTYPE vt = static_cast<VARTYPE>(BlockOf(a)->vt);
  // A BSTR or interface element is given by value, not by pointer to it.
  alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)];
  const void* from = value;
  if (vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH) from = &value;
  // The new value is copied before the old one is cleared. A failed copy leaves the array
  // unchanged, and an element can be stored over itself.
  hr = CopyElement(vt, fresh, from);
  if (FAILED(hr)) return hr;
  ClearElement(vt, p);
  // Moves the copy into the slot. Ownership goes with the bytes, so fresh must not be cleared.
  std::memcpy(p, fresh, a->cbElements);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  ++a->cLocks;
  return S_OK;
}

// An unlock without a matching lock is refused, because the unsigned count would otherwise wrap
// round and the array could no longer be destroyed.
HRESULT SafeArrayUnlock(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  if (!a->cLocks) return E_UNEXPECTED;
  --a->cLocks;
  return S_OK;
}

// Gives direct access to the elements and takes a lock, so the array can't be destroyed until
// SafeArrayUnaccessData is called. The pointer still belongs to the array.
HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
  if (!a || !data) return E_INVALIDARG;
  ++a->cLocks;
  *data = a->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) { return SafeArrayUnlock(a); }

}  // extern "C"

// CMediaType: an AM_MEDIA_TYPE that owns its format block.
#include <w32/capture/source_filter.h>
#include <w32/com/runtime.h>

#include <cstring>

CMediaType::CMediaType() { InitMediaType(); }

CMediaType::CMediaType(const GUID* majortype) {
  InitMediaType();
  if (majortype) this->majortype = *majortype;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& type, HRESULT* hr) {
  // Set starts with Clear, which frees whatever the pointers hold, so they have to be zeroed
  // before the first Set.
  InitMediaType();
  HRESULT result = Set(type);
  if (hr) *hr = result;
}

CMediaType::CMediaType(const CMediaType& other) : AM_MEDIA_TYPE() {
  InitMediaType();
  Set(other);
}

CMediaType& CMediaType::operator=(const CMediaType& other) {
  Set(other);
  return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& other) {
  Set(other);
  return *this;
}

CMediaType::~CMediaType() { Clear(); }

void CMediaType::Clear() {
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
  if (pUnk) pUnk->Release();
  pUnk = nullptr;
}

// Overwrites the pointers without freeing them, so an object that holds a format block or pUnk has
// to let go of them first.
void CMediaType::InitMediaType() {
  std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
  lSampleSize = 1;
  bFixedSizeSamples = TRUE;
}

HRESULT CMediaType::Set(const CMediaType& other) {
  return Set(static_cast<const AM_MEDIA_TYPE&>(other));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& other) {
  // Without this test, Clear would free the very block that is about to be copied.
  if (&other == static_cast<AM_MEDIA_TYPE*>(this)) return S_OK;
  Clear();
  AM_MEDIA_TYPE copy;
  // The copy goes into a local, so a failed one leaves an empty type here and no half-filled
  // struct. The former contents are gone by then in either case.
  HRESULT hr = CopyMediaType(&copy, &other);
  if (FAILED(hr)) {
    InitMediaType();
    return hr;
  }
  *static_cast<AM_MEDIA_TYPE*>(this) = copy;
  return S_OK;
}

// Sample size and the size and compression flags don't count. The length test before memcmp keeps
// it from running on blocks of different or zero length.
bool CMediaType::operator==(const CMediaType& other) const {
  return IsEqualGUID(majortype, other.majortype) && IsEqualGUID(subtype, other.subtype) &&
         IsEqualGUID(formattype, other.formattype) && cbFormat == other.cbFormat &&
         (cbFormat == 0 || std::memcmp(pbFormat, other.pbFormat, cbFormat) == 0);
}

BOOL CMediaType::IsValid() const { return !IsEqualGUID(majortype, GUID_NULL); }

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  if (length == 0) return nullptr;
  // A block of the right length is zeroed and reused, so pointers to it stay valid; another length
  // moves the format.
  if (pbFormat && cbFormat == length) {
    std::memset(pbFormat, 0, length);
    return pbFormat;
  }
  BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!block) return nullptr;
  std::memset(block, 0, length);
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = block;
  cbFormat = length;
  return block;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
  if (length == 0) return nullptr;
  BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!block) return nullptr;
  std::memset(block, 0, length);
  if (pbFormat) {
    // Growing from 18 to 40 bytes keeps the 18 and leaves 22 zeros; shrinking from 40 to 18 cuts
    // the tail.
    std::memcpy(block, pbFormat, cbFormat < length ? cbFormat : length);
    CoTaskMemFree(pbFormat);
  }
  pbFormat = block;
  cbFormat = length;
  return block;
}

BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
  if (length == 0) {
    ResetFormatBuffer();
    return TRUE;
  }
  if (!format) return FALSE;
  BYTE* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!block) return FALSE;
  // The old block is freed only after this copy, so `format` may point into it, and a failed
  // allocation leaves the old format in place.
  std::memcpy(block, format, length);
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = block;
  cbFormat = length;
  return TRUE;
}

void CMediaType::ResetFormatBuffer() {
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

void CMediaType::SetSampleSize(ULONG size) {
  if (size == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

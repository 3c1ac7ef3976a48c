// BSTR allocation: SysAllocString*, SysReAllocString*, SysFreeString,
// SysStringLen, SysStringByteLen.
//
// Block layout: [byte length: uint32][characters][wide NUL]. The BSTR
// points at the first character, so the length sits in the 4 bytes before.
#include <w32/com/bstr.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
static_assert(kPrefix % alignof(wchar_t) == 0, "characters stay aligned after the prefix");

uint32_t* PrefixOf(BSTR text) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

// A BSTR of `bytes` bytes, its content copied from `from` when given, else
// zeroed; null when the size cannot be represented or had.
BSTR Allocate(const void* from, size_t bytes) {
  if (bytes > UINT32_MAX - kPrefix - 2 * sizeof(wchar_t)) return nullptr;
  // Room for a whole wide NUL after the bytes, even when the byte count is
  // not a multiple of the character size.
  size_t total = kPrefix + bytes + 2 * sizeof(wchar_t);
  char* block = static_cast<char*>(malloc(total));
  if (!block) return nullptr;
  uint32_t length = static_cast<uint32_t>(bytes);
  memcpy(block, &length, kPrefix);
  if (from) {
    memcpy(block + kPrefix, from, bytes);
  } else {
    memset(block + kPrefix, 0, bytes);
  }
  memset(block + kPrefix + bytes, 0, total - kPrefix - bytes);
  return reinterpret_cast<BSTR>(block + kPrefix);
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return Allocate(text, wcslen(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > UINT32_MAX / sizeof(OLECHAR)) return nullptr;
  return Allocate(text, static_cast<size_t>(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT length) { return Allocate(bytes, length); }

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
  if (!target) return FALSE;
  BSTR fresh = SysAllocString(text);
  if (!fresh && text) return FALSE;
  SysFreeString(*target);
  *target = fresh;
  return TRUE;
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length) {
  if (!target) return FALSE;
  // The new text may be part of the old string: copy before freeing.
  BSTR fresh = SysAllocStringLen(text, length);
  if (!fresh) return FALSE;
  SysFreeString(*target);
  *target = fresh;
  return TRUE;
}

void SysFreeString(BSTR text) {
  if (text) free(PrefixOf(text));
}

UINT SysStringLen(BSTR text) { return text ? *PrefixOf(text) / sizeof(OLECHAR) : 0; }

UINT SysStringByteLen(BSTR text) { return text ? *PrefixOf(text) : 0; }

}  // extern "C"

// GUID text forms and new GUIDs: StringFromGUID2, StringFromCLSID/IID,
// CLSIDFromString, IIDFromString, CoCreateGuid.
#include <w32/com/runtime.h>

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>

namespace {

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}": positions of the hex digits
// in the order of the GUID's bytes as written.
constexpr int kTextLength = CHARS_IN_GUID - 1;

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Reads digits from the left, shifting four bits for each: 1F gives 1, then 31. Up to eight digits
// fit in the result, which is written only when all of them are valid.
bool ParseHex(const wchar_t* text, int digits, uint32_t* value) {
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    int h = HexValue(text[i]);
    if (h < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(h);
  }
  *value = v;
  return true;
}

// Accepts only the braced form of 38 characters. The length is tested first, so the fixed
// positions used afterwards lie inside the text. The result is built in a local, so a failed parse
// leaves the caller's GUID as it was.
bool ParseGuid(LPCOLESTR text, GUID* guid) {
  if (wcslen(text) != static_cast<size_t>(kTextLength) || text[0] != L'{' || text[37] != L'}' ||
      text[9] != L'-' || text[14] != L'-' || text[19] != L'-' || text[24] != L'-')
    return false;
  uint32_t v;
  GUID g;
  if (!ParseHex(text + 1, 8, &v)) return false;
  g.Data1 = v;
  if (!ParseHex(text + 10, 4, &v)) return false;
  g.Data2 = static_cast<WORD>(v);
  if (!ParseHex(text + 15, 4, &v)) return false;
  g.Data3 = static_cast<WORD>(v);
  // Where each of the last eight bytes starts in the text. The step from 22 to 25 passes over the
  // dash at 24.
  static const int kByteAt[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int i = 0; i < 8; ++i) {
    if (!ParseHex(text + kByteAt[i], 2, &v)) return false;
    g.Data4[i] = static_cast<BYTE>(v);
  }
  *guid = g;
  return true;
}

// The text is in task memory, and the caller frees it with CoTaskMemFree.
HRESULT StringFromGuidAlloc(REFGUID guid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = static_cast<LPOLESTR>(CoTaskMemAlloc(CHARS_IN_GUID * sizeof(OLECHAR)));
  if (!*text) return E_OUTOFMEMORY;
  StringFromGUID2(guid, *text, CHARS_IN_GUID);
  return S_OK;
}

}  // namespace

extern "C" {

// Returns the length with its terminator, 39, or 0 when the buffer is smaller than that; the
// buffer is then left untouched.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int max) {
  if (!text || max < CHARS_IN_GUID) return 0;
  swprintf(text, static_cast<size_t>(max),
           L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2,
           guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
           guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return CHARS_IN_GUID;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) { return StringFromGuidAlloc(clsid, text); }

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return StringFromGuidAlloc(iid, text); }

// A null text is the null class, as on Windows. Program ids ("Foo.Bar")
// would need the registry and are not recognised.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!clsid) return E_INVALIDARG;
  if (!text) {
    *clsid = CLSID_NULL;
    return S_OK;
  }
  return ParseGuid(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

// Follows the same rules as CLSIDFromString, but badly formed text gives E_INVALIDARG instead of
// CO_E_CLASSSTRING.
HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
  if (!iid) return E_INVALIDARG;
  if (!text) {
    *iid = IID_NULL;
    return S_OK;
  }
  return ParseGuid(text, iid) ? S_OK : E_INVALIDARG;
}

// A random (version 4, RFC 4122 variant) GUID.
HRESULT CoCreateGuid(GUID* guid) {
  if (!guid) return E_INVALIDARG;
  BYTE bytes[16];
  size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // until all 16 are there.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return E_FAIL;
    }
    got += static_cast<size_t>(n);
  }
  GUID g;
  // The first byte becomes the highest. The casts come before the shifts, so a byte of 0x80 or
  // more isn't shifted into the sign bit of an int.
  g.Data1 = static_cast<DWORD>(bytes[0]) << 24 | static_cast<DWORD>(bytes[1]) << 16 |
            static_cast<DWORD>(bytes[2]) << 8 | bytes[3];
  g.Data2 = static_cast<WORD>(bytes[4] << 8 | bytes[5]);
  // The top four bits hold the version: 0xABCD becomes 0x0BCD, then 0x4BCD.
  g.Data3 = static_cast<WORD>(((bytes[6] << 8 | bytes[7]) & 0x0FFF) | 0x4000);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  // The top two bits hold the variant, binary 10: 0xFF becomes 0x3F, then 0xBF.
  g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80);
  *guid = g;
  return S_OK;
}

}  // extern "C"

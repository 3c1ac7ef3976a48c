/*
 * Holds the settings of one stream and carries them between implementations. CopyOf reads a
 * foreign configuration through its interfaces, Clone copies one of this class field by field, and
 * both yield an independent object. The major type is fixed at construction, and SetMediaType
 * accepts only types that agree with it. Variable-length values use a two-call pattern: ask for
 * the size with a null buffer, then read into one of that size.
 */
#include "capture/record/wm_stream_config.h"

#include "capture/record/wm_text.h"

#include <cstring>
#include <vector>

namespace w32 {
namespace capture {

namespace {

// Asks for the length, then the text, from either name getter. A failure in either call gives an
// empty string, so a missing name does not stop CopyOf.
std::wstring ReadName(IWMStreamConfig* config, bool connection) {
  WORD length = 0;
  HRESULT hr = connection ? config->GetConnectionName(nullptr, &length)
                          : config->GetStreamName(nullptr, &length);
  if (FAILED(hr) || length == 0) return std::wstring();
  std::vector<WCHAR> text(length);
  hr = connection ? config->GetConnectionName(text.data(), &length)
                  : config->GetStreamName(text.data(), &length);
  return SUCCEEDED(hr) ? std::wstring(text.data()) : std::wstring();
}

}  // namespace

ComPtr<WmStreamConfig> WmStreamConfig::CopyOf(IWMStreamConfig* config) {
  if (!config) return nullptr;
  GUID majortype;
  WORD number = 0;
  DWORD bitrate = 0, window = 0;
  // These four values are required: without any one of them there is no copy. Names and media type
  // are optional below.
  if (FAILED(config->GetStreamType(&majortype)) || FAILED(config->GetStreamNumber(&number)) ||
      FAILED(config->GetBitrate(&bitrate)) || FAILED(config->GetBufferWindow(&window)))
    return nullptr;
  ComPtr<WmStreamConfig> copy = MakeComObject<WmStreamConfig>(majortype);
  // Set directly, not through SetStreamNumber, so a number still at 0 survives the copy and
  // WmProfile::AddStream can refuse it.
  copy->number_ = number;
  copy->bitrate_ = bitrate;
  copy->bufferWindow_ = window;
  copy->streamName_ = ReadName(config, false);
  copy->connectionName_ = ReadName(config, true);
  ComPtr<IWMMediaProps> props;
  if (SUCCEEDED(config->QueryInterface(IID_IWMMediaProps,
                                       reinterpret_cast<void**>(props.ReleaseAndGetAddressOf())))) {
    DWORD size = 0;
    // A size below the bare structure could not hold a media type, so the copy then keeps its
    // empty one.
    if (SUCCEEDED(props->GetMediaType(nullptr, &size)) && size >= sizeof(WM_MEDIA_TYPE)) {
      std::vector<BYTE> buffer(size);
      auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
      // The format pointer may lead into this buffer, as in GetMediaType below, so the MediaType
      // has to be made while the buffer lives.
      if (SUCCEEDED(props->GetMediaType(type, &size))) copy->type_ = MediaType(*type);
    }
  }
  return copy;
}

ComPtr<WmStreamConfig> WmStreamConfig::Clone() const {
  ComPtr<WmStreamConfig> copy = MakeComObject<WmStreamConfig>(majortype_);
  copy->number_ = number_;
  copy->streamName_ = streamName_;
  copy->connectionName_ = connectionName_;
  copy->bitrate_ = bitrate_;
  copy->bufferWindow_ = bufferWindow_;
  copy->type_ = type_;
  return copy;
}

STDMETHODIMP WmStreamConfig::GetStreamType(GUID* type) {
  if (!type) return E_POINTER;
  *type = majortype_;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetStreamNumber(WORD* number) {
  if (!number) return E_POINTER;
  *number = number_;
  return S_OK;
}

// Stream numbers of ASF run from 1 to 63.
STDMETHODIMP WmStreamConfig::SetStreamNumber(WORD number) {
  if (number < 1 || number > 63) return E_INVALIDARG;
  number_ = number;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetStreamName(WCHAR* name, WORD* length) {
  return CopyWmText(streamName_, name, length);
}

STDMETHODIMP WmStreamConfig::SetStreamName(WCHAR* name) {
  if (!name) return E_POINTER;
  streamName_ = name;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetConnectionName(WCHAR* name, WORD* length) {
  return CopyWmText(connectionName_, name, length);
}

STDMETHODIMP WmStreamConfig::SetConnectionName(WCHAR* name) {
  if (!name) return E_POINTER;
  connectionName_ = name;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetBitrate(DWORD* bitrate) {
  if (!bitrate) return E_POINTER;
  *bitrate = bitrate_;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::SetBitrate(DWORD bitrate) {
  // Kept apart from the media type: neither this nor SetMediaType updates the other's rate.
  bitrate_ = bitrate;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetBufferWindow(DWORD* window) {
  if (!window) return E_POINTER;
  *window = bufferWindow_;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::SetBufferWindow(DWORD window) {
  bufferWindow_ = window;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::GetType(GUID* type) { return GetStreamType(type); }

STDMETHODIMP WmStreamConfig::GetMediaType(WM_MEDIA_TYPE* type, DWORD* size) {
  if (!size) return E_POINTER;
  const AM_MEDIA_TYPE& mine = type_.get();
  // The format block travels right behind the structure in one buffer; a type with an 18-byte
  // WAVEFORMATEX needs the structure's size plus 18.
  DWORD needed = static_cast<DWORD>(sizeof(WM_MEDIA_TYPE) + mine.cbFormat);
  if (!type) {
    *size = needed;
    return S_OK;
  }
  // A buffer that is too small is left untouched and only the needed size is reported. A larger
  // one is fine.
  if (*size < needed) {
    *size = needed;
    return ASF_E_BUFFERTOOSMALL;
  }
  *type = mine;
  // The structure copy brought over this object's own pointers. The caller gets no pUnk, and
  // pbFormat is turned to the bytes inside the caller's buffer, so the result does not depend on
  // this object.
  type->pUnk = nullptr;
  BYTE* format = reinterpret_cast<BYTE*>(type + 1);
  if (mine.cbFormat) std::memcpy(format, mine.pbFormat, mine.cbFormat);
  type->pbFormat = mine.cbFormat ? format : nullptr;
  *size = needed;
  return S_OK;
}

STDMETHODIMP WmStreamConfig::SetMediaType(WM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  // All checks come before the assignment, so a refused type leaves the current one in place.
  if (!IsEqualGUID(type->majortype, majortype_)) return E_INVALIDARG;
  if (type->cbFormat && !type->pbFormat) return E_INVALIDARG;
  // pUnk is cleared on a local structure to leave the caller's type unchanged.
  WM_MEDIA_TYPE copy = *type;
  copy.pUnk = nullptr;
  type_ = MediaType(copy);
  return S_OK;
}

}  // namespace capture
}  // namespace w32

// One stream of a Windows Media profile: its number, names, bit rate,
// buffer window and media type.
#pragma once

#include "capture/media_type_util.h"

#include <w32/capture/asf_writer.h>
#include <w32/com/com_object.h>

#include <string>

namespace w32 {
namespace capture {

class WmStreamConfig : public ComObject<IWMStreamConfig, IWMMediaProps> {
 public:
  explicit WmStreamConfig(const GUID& majortype) : majortype_(majortype) {}

  // A copy of any stream configuration, read through its interfaces; null
  // when it cannot be read.
  static ComPtr<WmStreamConfig> CopyOf(IWMStreamConfig* config);
  ComPtr<WmStreamConfig> Clone() const;

  // IWMStreamConfig
  STDMETHODIMP GetStreamType(GUID* type) override;
  STDMETHODIMP GetStreamNumber(WORD* number) override;
  STDMETHODIMP SetStreamNumber(WORD number) override;
  STDMETHODIMP GetStreamName(WCHAR* name, WORD* length) override;
  STDMETHODIMP SetStreamName(WCHAR* name) override;
  STDMETHODIMP GetConnectionName(WCHAR* name, WORD* length) override;
  STDMETHODIMP SetConnectionName(WCHAR* name) override;
  STDMETHODIMP GetBitrate(DWORD* bitrate) override;
  STDMETHODIMP SetBitrate(DWORD bitrate) override;
  STDMETHODIMP GetBufferWindow(DWORD* window) override;
  STDMETHODIMP SetBufferWindow(DWORD window) override;
  // IWMMediaProps
  STDMETHODIMP GetType(GUID* type) override;
  STDMETHODIMP GetMediaType(WM_MEDIA_TYPE* type, DWORD* size) override;
  STDMETHODIMP SetMediaType(WM_MEDIA_TYPE* type) override;

  const GUID& majortype() const { return majortype_; }
  WORD number() const { return number_; }
  DWORD bitrate() const { return bitrate_; }
  const MediaType& mediaType() const { return type_; }
  const std::wstring& streamName() const { return streamName_; }

 private:
  GUID majortype_;
  WORD number_ = 0;
  std::wstring streamName_;
  std::wstring connectionName_;
  DWORD bitrate_ = 0;
  DWORD bufferWindow_ = 3000;
  MediaType type_;
};

}  // namespace capture
}  // namespace w32

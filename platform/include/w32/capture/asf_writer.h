// The ASF file writer (CLSID_WMAsfWriter) and the Windows Media profile
// interfaces it is configured through.
//
// The writer is a filter with one input pin per stream of its profile, in
// the profile's order ("Audio Input 01", "Video Input 01"), and
// IFileSinkFilter for the file name. Its default profile has an audio
// stream (number 1, Windows Media Audio 2) and a video stream (number 2,
// Windows Media Video 8, 320 x 240, 10 frames a second). To change it: get
// the profile (IConfigAsfWriter::GetCurrentProfile), take a stream
// (IWMProfile::GetStream gives a copy), change its bit rate
// (IWMStreamConfig) or media type (IWMMediaProps), put it back
// (IWMProfile::ReconfigStream) and hand the profile to the writer
// (IConfigAsfWriter::ConfigureFilterUsingProfile), which rebuilds its pins.
//
// A video stream's media type is a VIDEOINFOHEADER: its width, height and
// AvgTimePerFrame fix the size and rate of the file's video, whatever the
// input delivers (pictures are scaled; samples are placed by their start
// time on the stream's frame grid). The audio stream takes 8- or 16-bit
// PCM of 1 or 2 channels. Video inputs accept RGB8, RGB555, RGB565, RGB24,
// RGB32 and YUY2 with a VIDEOINFOHEADER.
//
// The file is written from the moment the graph leaves the stopped state
// to the moment it stops. Like a renderer, the writer holds each video
// sample until its start time has come (counted from Run), so a source
// that pushes as fast as it can still records in real time.
#pragma once

#include <w32/capture/filter.h>
#include <w32/capture/media_type.h>

W32_DEFINE_GUID(IID_IConfigAsfWriter, 0x45086030, 0xF7E4, 0x486a, 0xB5, 0x04, 0x82, 0x6B, 0xB5,
                0x79, 0x2A, 0x3B);
W32_DEFINE_GUID(IID_IWMProfile, 0x96406bdb, 0x2b2b, 0x11d3, 0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61,
                0x08, 0xff);
W32_DEFINE_GUID(IID_IWMStreamConfig, 0x96406bdc, 0x2b2b, 0x11d3, 0xb3, 0x6b, 0x00, 0xc0, 0x4f,
                0x61, 0x08, 0xff);
W32_DEFINE_GUID(IID_IWMMediaProps, 0x96406bce, 0x2b2b, 0x11d3, 0xb3, 0x6b, 0x00, 0xc0, 0x4f, 0x61,
                0x08, 0xff);

// The Windows Media names of the major types and of the codecs' subtypes.
#define WMMEDIATYPE_Video MEDIATYPE_Video
#define WMMEDIATYPE_Audio MEDIATYPE_Audio
W32_DEFINE_GUID(WMMEDIASUBTYPE_WMV2, 0x32564D57, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00,
                0x38, 0x9B, 0x71);
W32_DEFINE_GUID(WMMEDIASUBTYPE_WMAudioV8, 0x00000161, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA,
                0x00, 0x38, 0x9B, 0x71);
W32_DEFINE_GUID(WMFORMAT_VideoInfo, 0x05589f80, 0xc356, 0x11ce, 0xbf, 0x01, 0x00, 0xaa, 0x00,
                0x55, 0x59, 0x5a);
W32_DEFINE_GUID(WMFORMAT_WaveFormatEx, 0x05589f81, 0xc356, 0x11ce, 0xbf, 0x01, 0x00, 0xaa, 0x00,
                0x55, 0x59, 0x5a);

// The same layout as AM_MEDIA_TYPE. A type handed out by
// IWMMediaProps::GetMediaType lives in the caller's buffer: pbFormat points
// just behind the structure.
using WM_MEDIA_TYPE = AM_MEDIA_TYPE;
#define NS_E_INVALID_STREAM static_cast<HRESULT>(0xC00D0BBEu)
#define ASF_E_BUFFERTOOSMALL static_cast<HRESULT>(0xC00D07F0u)

// A stream's settings: copies made by IWMProfile::GetStream answer both
// IWMStreamConfig and IWMMediaProps.
struct IWMStreamConfig : IUnknown {
  STDMETHOD(GetStreamType)(GUID* type) PURE;
  STDMETHOD(GetStreamNumber)(WORD* number) PURE;
  STDMETHOD(SetStreamNumber)(WORD number) PURE;
  // Length in characters with the terminator; `name` null asks for it.
  STDMETHOD(GetStreamName)(WCHAR* name, WORD* length) PURE;
  STDMETHOD(SetStreamName)(WCHAR* name) PURE;
  STDMETHOD(GetConnectionName)(WCHAR* name, WORD* length) PURE;
  STDMETHOD(SetConnectionName)(WCHAR* name) PURE;
  // Bits a second.
  STDMETHOD(GetBitrate)(DWORD* bitrate) PURE;
  STDMETHOD(SetBitrate)(DWORD bitrate) PURE;
  // Milliseconds.
  STDMETHOD(GetBufferWindow)(DWORD* window) PURE;
  STDMETHOD(SetBufferWindow)(DWORD window) PURE;

 protected:
  ~IWMStreamConfig() = default;
};

struct IWMMediaProps : IUnknown {
  STDMETHOD(GetType)(GUID* type) PURE;
  // `type` null: *size gets the bytes needed (structure and format block).
  // Otherwise the type is copied into the buffer of *size bytes
  // (ASF_E_BUFFERTOOSMALL when it does not fit).
  STDMETHOD(GetMediaType)(WM_MEDIA_TYPE* type, DWORD* size) PURE;
  // Copies the type and its format block.
  STDMETHOD(SetMediaType)(WM_MEDIA_TYPE* type) PURE;

 protected:
  ~IWMMediaProps() = default;
};

struct IWMProfile : IUnknown {
  STDMETHOD(GetName)(WCHAR* name, DWORD* length) PURE;
  STDMETHOD(SetName)(const WCHAR* name) PURE;
  STDMETHOD(GetDescription)(WCHAR* text, DWORD* length) PURE;
  STDMETHOD(SetDescription)(const WCHAR* text) PURE;
  STDMETHOD(GetStreamCount)(DWORD* count) PURE;
  // A copy of the stream at `index` (E_INVALIDARG past the last).
  STDMETHOD(GetStream)(DWORD index, IWMStreamConfig** config) PURE;
  STDMETHOD(GetStreamByNumber)(WORD number, IWMStreamConfig** config) PURE;
  STDMETHOD(RemoveStream)(IWMStreamConfig* config) PURE;
  // NS_E_INVALID_STREAM when no stream has that number.
  STDMETHOD(RemoveStreamByNumber)(WORD number) PURE;
  // Adds a copy; the number must be free.
  STDMETHOD(AddStream)(IWMStreamConfig* config) PURE;
  // Replaces the stream with the same number by a copy of `config`.
  STDMETHOD(ReconfigStream)(IWMStreamConfig* config) PURE;
  // A new stream of that major type with the next free number (not yet in
  // the profile).
  STDMETHOD(CreateNewStream)(REFGUID type, IWMStreamConfig** config) PURE;

 protected:
  ~IWMProfile() = default;
};

struct IConfigAsfWriter : IUnknown {
  // Profile ids and GUIDs of the system's profile list: not kept here.
  STDMETHOD(ConfigureFilterUsingProfileId)(DWORD id) PURE;
  STDMETHOD(GetCurrentProfileId)(DWORD* id) PURE;
  STDMETHOD(ConfigureFilterUsingProfileGuid)(REFGUID guid) PURE;
  STDMETHOD(GetCurrentProfileGuid)(GUID* guid) PURE;
  // Takes a copy of the profile and gives the writer one input pin per
  // stream. Only while the filter is stopped and none of its inputs is
  // connected (VFW_E_NOT_STOPPED, VFW_E_ALREADY_CONNECTED); a profile with
  // no stream, or a stream it cannot write, is E_INVALIDARG.
  STDMETHOD(ConfigureFilterUsingProfile)(IWMProfile* profile) PURE;
  // A copy of the writer's profile.
  STDMETHOD(GetCurrentProfile)(IWMProfile** profile) PURE;
  STDMETHOD(SetIndexMode)(BOOL index) PURE;
  STDMETHOD(GetIndexMode)(BOOL* index) PURE;

 protected:
  ~IConfigAsfWriter() = default;
};

W32_DECLARE_IID(IWMStreamConfig, IID_IWMStreamConfig);
W32_DECLARE_IID(IWMMediaProps, IID_IWMMediaProps);
W32_DECLARE_IID(IWMProfile, IID_IWMProfile);
W32_DECLARE_IID(IConfigAsfWriter, IID_IConfigAsfWriter);

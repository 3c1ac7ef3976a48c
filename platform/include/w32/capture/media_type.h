// Media types of the capture layer: AM_MEDIA_TYPE with its video format
// block, the stream capabilities a capture pin offers, and the helpers
// that own a media type's format block (task memory, as on Windows).
#pragma once

#include <w32/com/guid.h>
#include <w32/com/unknown.h>
#include <w32/types.h>

#include <w32/dib.h>

// 100-nanosecond units.
using REFERENCE_TIME = LONGLONG;
#define UNITS 10000000LL

struct AM_MEDIA_TYPE {
  GUID majortype;
  GUID subtype;
  BOOL bFixedSizeSamples;
  BOOL bTemporalCompression;
  ULONG lSampleSize;
  GUID formattype;
  IUnknown* pUnk;   // reserved; released by FreeMediaType
  ULONG cbFormat;
  BYTE* pbFormat;   // task memory
};

struct VIDEOINFOHEADER {
  RECT rcSource;
  RECT rcTarget;
  DWORD dwBitRate;
  DWORD dwBitErrorRate;
  REFERENCE_TIME AvgTimePerFrame;
  BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER layout");

struct VIDEO_STREAM_CONFIG_CAPS {
  GUID guid;  // format type
  ULONG VideoStandard;
  SIZE InputSize;
  SIZE MinCroppingSize;
  SIZE MaxCroppingSize;
  int CropGranularityX;
  int CropGranularityY;
  int CropAlignX;
  int CropAlignY;
  SIZE MinOutputSize;
  SIZE MaxOutputSize;
  int OutputGranularityX;
  int OutputGranularityY;
  int StretchTapsX;
  int StretchTapsY;
  int ShrinkTapsX;
  int ShrinkTapsY;
  LONGLONG MinFrameInterval;
  LONGLONG MaxFrameInterval;
  LONG MinBitsPerSecond;
  LONG MaxBitsPerSecond;
};
static_assert(sizeof(VIDEO_STREAM_CONFIG_CAPS) == 128, "VIDEO_STREAM_CONFIG_CAPS layout");

// Major types, subtypes and format types. The FOURCC subtypes carry their
// code in Data1 of the base GUID {xxxxxxxx-0000-0010-8000-00AA00389B71}.
W32_DEFINE_GUID(MEDIATYPE_Video, 0x73646976, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                0x9B, 0x71);
W32_DEFINE_GUID(MEDIATYPE_Audio, 0x73647561, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                0x9B, 0x71);
W32_DEFINE_GUID(MEDIATYPE_Stream, 0xe436eb83, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(MEDIASUBTYPE_YUY2, 0x32595559, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                0x9B, 0x71);
W32_DEFINE_GUID(MEDIASUBTYPE_MJPG, 0x47504A4D, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                0x9B, 0x71);
W32_DEFINE_GUID(MEDIASUBTYPE_RGB24, 0xe436eb7d, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(MEDIASUBTYPE_RGB32, 0xe436eb7e, 0x524f, 0x11ce, 0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(MEDIASUBTYPE_PCM, 0x00000001, 0x0000, 0x0010, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                0x9B, 0x71);
W32_DEFINE_GUID(MEDIASUBTYPE_Asf, 0x3db80f90, 0x9412, 0x11d1, 0xad, 0xed, 0x00, 0x00, 0xf8, 0x75,
                0x4b, 0x99);
W32_DEFINE_GUID(FORMAT_VideoInfo, 0x05589f80, 0xc356, 0x11ce, 0xbf, 0x01, 0x00, 0xaa, 0x00, 0x55,
                0x59, 0x5a);
W32_DEFINE_GUID(FORMAT_WaveFormatEx, 0x05589f81, 0xc356, 0x11ce, 0xbf, 0x01, 0x00, 0xaa, 0x00,
                0x55, 0x59, 0x5a);
W32_DEFINE_GUID(FORMAT_None, 0x0F6417D6, 0xc318, 0x11d0, 0xa4, 0x3f, 0x00, 0xa0, 0xc9, 0x22, 0x31,
                0x96);

// The audio format block of FORMAT_WaveFormatEx.
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
#define WAVE_FORMAT_PCM 1

// Owning helpers of the media type. Each frees or copies the format block
// with task memory; a copy takes a reference on pUnk.
W32API void FreeMediaType(AM_MEDIA_TYPE& type);
W32API void DeleteMediaType(AM_MEDIA_TYPE* type);
W32API HRESULT CopyMediaType(AM_MEDIA_TYPE* target, const AM_MEDIA_TYPE* source);
W32API AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* source);

/*
 * The filter makes its single pin while it is constructed and owns it, so the pin dies with it.
 */
#include "capture/record/push_source_video.h"

#include <new>

CPushSourceVideo::CPushSourceVideo(HRESULT* hr, int frameRate, int width, int height)
    : CSource(L"PushSourceVideo", nullptr, CLSID_PushSourceVideo) {
  pin_.reset(new (std::nothrow) CPushPinVideo(hr, this, frameRate, width, height));
  if (!pin_ && hr) *hr = E_OUTOFMEMORY;
}

CPushSourceVideo::~CPushSourceVideo() = default;

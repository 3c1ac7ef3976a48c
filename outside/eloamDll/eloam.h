// The eloam camera SDK as its callers see it: opaque handles, stdcall
// entry points, wide (wchar_t) texts.
#pragma once

#include <w32/types.h>

extern "C" {

typedef void* HELOAMVIEW;
typedef void* HELOAMTHUMBNAIL;
typedef void* HELOAMDEVICE;
typedef void* HELOAMVIDEO;
typedef void* HELOAMIMAGE;

// Device change: type 1 is a video device; event 1 an arrival, 2 a removal.
typedef void(WINAPI* ELOAM_DEVCHANGECALLBACK)(LONG type, LONG index, LONG event, LPVOID data);
// The host's attach function, handed to EloamView_SelectVideo.
typedef void(WINAPI* ELOAM_ATTACHCALLBACK)(HELOAMVIDEO video, LONG videoId, HELOAMVIEW view, LONG viewId,
                                           LPVOID data);

HELOAMVIEW WINAPI EloamGlobal_CreateView(HWND window, LPVOID rect, LONG flags);
HELOAMTHUMBNAIL WINAPI EloamGlobal_CreateThumbnail(HWND window, LPVOID rect, LONG flags);
BOOL WINAPI EloamGlobal_InitDevs(ELOAM_DEVCHANGECALLBACK callback, LPVOID data);
HELOAMDEVICE WINAPI EloamGlobal_CreateDevice(LONG type, LONG index);
void WINAPI EloamGlobal_DestroyString(wchar_t* text);
wchar_t* WINAPI EloamDevice_GetFriendlyName(HELOAMDEVICE device);
HELOAMVIDEO WINAPI EloamDevice_CreateVideo(HELOAMDEVICE device, LONG resolution, LONG subtype, LPVOID a, LPVOID b,
                                           LPVOID c, LPVOID d);
BOOL WINAPI EloamView_SelectVideo(HELOAMVIEW view, HELOAMVIDEO video, ELOAM_ATTACHCALLBACK attach, LPVOID data);
BOOL WINAPI EloamView_SetText(HELOAMVIEW view, const wchar_t* text, LONG colour);
BOOL WINAPI EloamView_SetState(HELOAMVIEW view, LONG state);
BOOL WINAPI EloamView_PlayCaptureEffect(HELOAMVIEW view);
LONG WINAPI EloamView_Release(HELOAMVIEW view);
BOOL WINAPI EloamVideo_RotateLeft(HELOAMVIDEO video);
BOOL WINAPI EloamVideo_RotateRight(HELOAMVIDEO video);
BOOL WINAPI EloamVideo_Mirror(HELOAMVIDEO video);
BOOL WINAPI EloamVideo_EnableDeskew(HELOAMVIDEO video, LONG flags);
BOOL WINAPI EloamVideo_DisableDeskew(HELOAMVIDEO video);
BOOL WINAPI EloamVideo_EnableThreshold(HELOAMVIDEO video, LONG threshold);
BOOL WINAPI EloamVideo_DisableThreshold(HELOAMVIDEO video);
HELOAMIMAGE WINAPI EloamVideo_CreateImage(HELOAMVIDEO video, LONG scale, HELOAMVIEW view);
LONG WINAPI EloamVideo_Release(HELOAMVIDEO video);
BOOL WINAPI EloamImage_Save(HELOAMIMAGE image, const wchar_t* path, LONG flags);
LONG WINAPI EloamImage_Release(HELOAMIMAGE image);
BOOL WINAPI EloamThumbnail_Add(HELOAMTHUMBNAIL thumbnail, const wchar_t* path);

// Stand-in only: the images and videos created and not yet released.
void WINAPI EloamStandIn_LiveObjects(LONG* images, LONG* videos);

}  // extern "C"

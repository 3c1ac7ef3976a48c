// Result codes and event codes of the capture layer, with their Windows
// numbers.
#pragma once

#include <w32/hresult.h>

// Success codes: bit 31 is clear, so SUCCEEDED() accepts each of them just like S_OK. A caller
// that needs the difference has to compare with the code itself. For example, 0x00040237 passes
// SUCCEEDED() although the state change has not finished yet.
#define VFW_S_NO_MORE_ITEMS static_cast<HRESULT>(0x00040103)
// Differs from VFW_E_DUPLICATE_NAME only in the severity bit (0x0004022D against 0x8004022D), so
// the low word alone cannot tell the renamed filter from the refused one.
#define VFW_S_DUPLICATE_NAME static_cast<HRESULT>(0x0004022D)
#define VFW_S_STATE_INTERMEDIATE static_cast<HRESULT>(0x00040237)
#define VFW_S_PARTIAL_RENDER static_cast<HRESULT>(0x00040242)
#define VFW_S_NOPREVIEWPIN static_cast<HRESULT>(0x0004027E)

// Failure codes: bit 31 is set, which makes the value too large for a signed 32-bit literal. Hence
// the u suffix and the cast, which turns it into the negative HRESULT that FAILED() tests for.
#define VFW_E_INVALIDMEDIATYPE static_cast<HRESULT>(0x80040200u)
#define VFW_E_INVALIDSUBTYPE static_cast<HRESULT>(0x80040201u)
#define VFW_E_NEED_OWNER static_cast<HRESULT>(0x80040202u)
#define VFW_E_ENUM_OUT_OF_SYNC static_cast<HRESULT>(0x80040203u)
#define VFW_E_ALREADY_CONNECTED static_cast<HRESULT>(0x80040204u)
#define VFW_E_FILTER_ACTIVE static_cast<HRESULT>(0x80040205u)
#define VFW_E_NO_TYPES static_cast<HRESULT>(0x80040206u)
#define VFW_E_NO_ACCEPTABLE_TYPES static_cast<HRESULT>(0x80040207u)
#define VFW_E_INVALID_DIRECTION static_cast<HRESULT>(0x80040208u)
#define VFW_E_NOT_CONNECTED static_cast<HRESULT>(0x80040209u)
// A normal answer from this layer's input pins, which take samples without an allocator.
#define VFW_E_NO_ALLOCATOR static_cast<HRESULT>(0x8004020Au)
#define VFW_E_RUNTIME_ERROR static_cast<HRESULT>(0x8004020Bu)
#define VFW_E_BUFFER_OVERFLOW static_cast<HRESULT>(0x8004020Du)
#define VFW_E_NOT_COMMITTED static_cast<HRESULT>(0x80040211u)
// From here the codes are not in numeric order, so search the whole list before adding one.
#define VFW_E_NO_TRANSPORT static_cast<HRESULT>(0x8004022Cu)
#define VFW_E_NOT_IN_GRAPH static_cast<HRESULT>(0x8004025Fu)
#define VFW_E_CANNOT_CONNECT static_cast<HRESULT>(0x80040217u)
#define VFW_E_CANNOT_RENDER static_cast<HRESULT>(0x80040218u)
#define VFW_E_TYPE_NOT_ACCEPTED static_cast<HRESULT>(0x8004022Au)
#define VFW_E_WRONG_STATE static_cast<HRESULT>(0x80040227u)
#define VFW_E_NOT_FOUND static_cast<HRESULT>(0x80040216u)
#define VFW_E_DUPLICATE_NAME static_cast<HRESULT>(0x8004022Du)
#define VFW_E_NOT_STOPPED static_cast<HRESULT>(0x80040224u)
#define VFW_E_NOT_PAUSED static_cast<HRESULT>(0x80040225u)
#define VFW_E_NOT_RUNNING static_cast<HRESULT>(0x80040226u)
#define VFW_E_NO_INTERFACE static_cast<HRESULT>(0x80040215u)
#define VFW_E_SAMPLE_REJECTED static_cast<HRESULT>(0x8004022Bu)
#define VFW_E_MEDIA_TIME_NOT_SET static_cast<HRESULT>(0x80040251u)
#define VFW_E_NO_CAPTURE_HARDWARE static_cast<HRESULT>(0x80040273u)
// IMediaEvent::GetEvent reports a wait that ran out as E_ABORT, not with this code.
#define VFW_E_TIMEOUT static_cast<HRESULT>(0x8004022Eu)

// Property sets and properties a device does not have.
#define E_PROP_ID_UNSUPPORTED static_cast<HRESULT>(0x80070490u)
// Facility 7 wraps a Win32 error: 0x492 is 1170, ERROR_SET_NOT_FOUND.
#define E_PROP_SET_UNSUPPORTED static_cast<HRESULT>(0x80070492u)

// Event codes (IMediaEvent::GetEvent).
#define EC_COMPLETE 0x01
// Event codes are plain numbers, not HRESULTs, so SUCCEEDED() says nothing about them:
// EC_ERRORABORT would pass it.
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03
#define EC_TIME 0x04
#define EC_REPAINT 0x05
#define EC_STREAM_ERROR_STOPPED 0x06
#define EC_STREAM_ERROR_STILLPLAYING 0x07
#define EC_ERROR_STILLPLAYING 0x08
#define EC_PALETTE_CHANGED 0x09
#define EC_VIDEO_SIZE_CHANGED 0x0A
#define EC_QUALITY_CHANGE 0x0B
#define EC_SHUTTING_DOWN 0x0C
#define EC_CLOCK_CHANGED 0x0D
#define EC_PAUSED 0x0E
// The numbering skips 0x0F.
#define EC_OPENING_FILE 0x10
#define EC_BUFFERING_DATA 0x11
#define EC_FULLSCREEN_LOST 0x12
#define EC_ACTIVATE 0x13
#define EC_NEED_RESTART 0x14
#define EC_WINDOW_DESTROYED 0x15
#define EC_DISPLAY_CHANGED 0x16
#define EC_STARVATION 0x17
#define EC_OLE_EVENT 0x18
#define EC_NOTIFY_WINDOW 0x19
// The cookies given to ICaptureGraphBuilder2::ControlStream come back with the stop and start
// events, to match each one to its request.
#define EC_STREAM_CONTROL_STOPPED 0x1A
#define EC_STREAM_CONTROL_STARTED 0x1B
#define EC_END_OF_SEGMENT 0x1C
#define EC_SEGMENT_STARTED 0x1D
#define EC_LENGTH_CHANGED 0x1E
// lParam1: the IUnknown of the filter whose device went; lParam2: 0 when
// it was removed, 1 when it came back.
#define EC_DEVICE_LOST 0x1F

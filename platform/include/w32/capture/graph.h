// The filter graph and the capture graph builder, with the graph's
// control, event and video window interfaces.
#pragma once

#include <w32/capture/filter.h>
#include <w32/com/dispatch.h>

W32_DEFINE_GUID(IID_IFilterGraph, 0x56a8689f, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IGraphBuilder, 0x56a868a9, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IMediaControl, 0x56a868b1, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IMediaEvent, 0x56a868b6, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IMediaEventEx, 0x56a868c0, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_IVideoWindow, 0x56a868b4, 0x0ad4, 0x11ce, 0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b,
                0xa7, 0x70);
W32_DEFINE_GUID(IID_ICaptureGraphBuilder2, 0x93E5A4E0, 0x2D50, 0x11d2, 0xAB, 0xFA, 0x00, 0xA0,
                0xC9, 0xC6, 0xE3, 0x8D);
W32_DEFINE_GUID(IID_IFileSinkFilter, 0xa2104830, 0x7c70, 0x11cf, 0x8b, 0xce, 0x00, 0xaa, 0x00,
                0xa3, 0xf1, 0xa6);

using DWORDLONG = ULONGLONG;

struct IFilterGraph : IUnknown {
  // A name already in the graph is made unique (" 0001", " 0002" ...) and
  // the result is VFW_S_DUPLICATE_NAME. The graph holds a reference on
  // each filter it contains.
  STDMETHOD(AddFilter)(IBaseFilter* filter, LPCWSTR name) PURE;
  // Disconnects the filter's pins first.
  STDMETHOD(RemoveFilter)(IBaseFilter* filter) PURE;
  STDMETHOD(EnumFilters)(IEnumFilters** filters) PURE;
  STDMETHOD(FindFilterByName)(LPCWSTR name, IBaseFilter** filter) PURE;
  STDMETHOD(ConnectDirect)(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(Reconnect)(IPin* pin) PURE;
  STDMETHOD(Disconnect)(IPin* pin) PURE;
  STDMETHOD(SetDefaultSyncSource)() PURE;

 protected:
  ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
  // Direct connections only: no converting filters are inserted.
  STDMETHOD(Connect)(IPin* output, IPin* input) PURE;
  // Ends the stream in a null renderer (the layer has no display renderer).
  STDMETHOD(Render)(IPin* output) PURE;
  STDMETHOD(RenderFile)(LPCWSTR file, LPCWSTR playList) PURE;
  STDMETHOD(AddSourceFilter)(LPCWSTR file, LPCWSTR filterName, IBaseFilter** filter) PURE;
  STDMETHOD(SetLogFile)(DWORD_PTR file) PURE;
  STDMETHOD(Abort)() PURE;
  STDMETHOD(ShouldOperationContinue)() PURE;

 protected:
  ~IGraphBuilder() = default;
};

struct IFileSinkFilter : IUnknown {
  STDMETHOD(SetFileName)(LPCOLESTR file, const AM_MEDIA_TYPE* type) PURE;
  STDMETHOD(GetCurFile)(LPOLESTR* file, AM_MEDIA_TYPE* type) PURE;

 protected:
  ~IFileSinkFilter() = default;
};

struct ICaptureGraphBuilder2 : IUnknown {
  STDMETHOD(SetFiltergraph)(IGraphBuilder* graph) PURE;
  // Creates a filter graph when none was set.
  STDMETHOD(GetFiltergraph)(IGraphBuilder** graph) PURE;
  // Creates the writer registered for `type` (CLSID_WMAsfWriter for
  // MEDIASUBTYPE_Asf), adds it to the graph and gives it the file name.
  STDMETHOD(SetOutputFileName)(const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer,
                               IFileSinkFilter** sink) PURE;
  // `category` null: the filter itself, then its pins, then the filters
  // downstream and upstream of it. A pin category: that output pin of the
  // filter. LOOK_UPSTREAM_ONLY / LOOK_DOWNSTREAM_ONLY: only that way.
  STDMETHOD(FindInterface)(const GUID* category, const GUID* type, IBaseFilter* filter,
                           REFIID riid, void** object) PURE;
  // Connects the source's output pin of `category` and `type` through the
  // optional intermediate filter to `renderer` (a null renderer when null).
  // A preview request on a filter without a preview pin takes its capture
  // pin (there is no smart tee: nothing else may use that pin).
  STDMETHOD(RenderStream)(const GUID* category, const GUID* type, IUnknown* source,
                          IBaseFilter* intermediate, IBaseFilter* renderer) PURE;
  STDMETHOD(ControlStream)(const GUID* category, const GUID* type, IBaseFilter* filter,
                           REFERENCE_TIME* start, REFERENCE_TIME* stop, WORD startCookie,
                           WORD stopCookie) PURE;
  STDMETHOD(AllocCapFile)(LPCOLESTR file, DWORDLONG size) PURE;
  STDMETHOD(CopyCaptureFile)(LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort,
                             IUnknown* callback) PURE;
  STDMETHOD(FindPin)(IUnknown* source, PIN_DIRECTION direction, const GUID* category,
                     const GUID* type, BOOL unconnected, int index, IPin** pin) PURE;

 protected:
  ~ICaptureGraphBuilder2() = default;
};

using OAFilterState = LONG;
using OAEVENT = LONG_PTR;
using OAHWND = LONG_PTR;
using REFTIME = double;
#define OATRUE (-1)
#define OAFALSE 0

// The graph's run control. Its IDispatch part has no type information.
struct IMediaControl : IDispatch {
  STDMETHOD(Run)() PURE;
  STDMETHOD(Pause)() PURE;
  STDMETHOD(Stop)() PURE;
  STDMETHOD(GetState)(LONG milliseconds, OAFilterState* state) PURE;
  STDMETHOD(RenderFile)(BSTR file) PURE;
  STDMETHOD(AddSourceFilter)(BSTR file, IDispatch** filter) PURE;
  STDMETHOD(get_FilterCollection)(IDispatch** collection) PURE;
  STDMETHOD(get_RegFilterCollection)(IDispatch** collection) PURE;
  STDMETHOD(StopWhenReady)() PURE;

 protected:
  ~IMediaControl() = default;
};

struct IMediaEvent : IDispatch {
  // A manual-reset event handle, signalled while events wait.
  STDMETHOD(GetEventHandle)(OAEVENT* event) PURE;
  // E_ABORT when no event arrives within `milliseconds`. The parameters
  // stay valid until FreeEventParams (EC_DEVICE_LOST holds a reference on
  // its filter's IUnknown until then).
  STDMETHOD(GetEvent)(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG milliseconds) PURE;
  STDMETHOD(WaitForCompletion)(LONG milliseconds, LONG* code) PURE;
  STDMETHOD(CancelDefaultHandling)(LONG code) PURE;
  STDMETHOD(RestoreDefaultHandling)(LONG code) PURE;
  STDMETHOD(FreeEventParams)(LONG code, LONG_PTR param1, LONG_PTR param2) PURE;

 protected:
  ~IMediaEvent() = default;
};

#define AM_MEDIAEVENT_NONOTIFY 0x01
struct IMediaEventEx : IMediaEvent {
  STDMETHOD(SetNotifyWindow)(OAHWND window, LONG message, LONG_PTR instanceData) PURE;
  STDMETHOD(SetNotifyFlags)(LONG flags) PURE;
  STDMETHOD(GetNotifyFlags)(LONG* flags) PURE;

 protected:
  ~IMediaEventEx() = default;
};

// The graph forwards these to a video renderer in the graph. The layer
// renders headless and has none, so each call answers E_NOINTERFACE, as a
// graph without a video renderer does.
struct IVideoWindow : IDispatch {
  STDMETHOD(put_Caption)(BSTR caption) PURE;
  STDMETHOD(get_Caption)(BSTR* caption) PURE;
  STDMETHOD(put_WindowStyle)(LONG style) PURE;
  STDMETHOD(get_WindowStyle)(LONG* style) PURE;
  STDMETHOD(put_AutoShow)(LONG autoShow) PURE;
  STDMETHOD(get_AutoShow)(LONG* autoShow) PURE;
  STDMETHOD(put_Visible)(LONG visible) PURE;
  STDMETHOD(get_Visible)(LONG* visible) PURE;
  STDMETHOD(put_Owner)(OAHWND owner) PURE;
  STDMETHOD(get_Owner)(OAHWND* owner) PURE;
  STDMETHOD(put_MessageDrain)(OAHWND drain) PURE;
  STDMETHOD(get_MessageDrain)(OAHWND* drain) PURE;
  STDMETHOD(SetWindowPosition)(LONG left, LONG top, LONG width, LONG height) PURE;
  STDMETHOD(GetWindowPosition)(LONG* left, LONG* top, LONG* width, LONG* height) PURE;

 protected:
  ~IVideoWindow() = default;
};

W32_DECLARE_IID(IFilterGraph, IID_IFilterGraph);
W32_DECLARE_IID(IGraphBuilder, IID_IGraphBuilder);
W32_DECLARE_IID(IFileSinkFilter, IID_IFileSinkFilter);
W32_DECLARE_IID(ICaptureGraphBuilder2, IID_ICaptureGraphBuilder2);
W32_DECLARE_IID(IMediaControl, IID_IMediaControl);
W32_DECLARE_IID(IMediaEvent, IID_IMediaEvent);
W32_DECLARE_IID(IMediaEventEx, IID_IMediaEventEx);
W32_DECLARE_IID(IVideoWindow, IID_IVideoWindow);

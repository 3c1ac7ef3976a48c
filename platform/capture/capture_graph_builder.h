// The capture graph builder: finds pins and interfaces by category and
// wires capture streams through intermediate filters to renderers.
#pragma once

#include <w32/capture/graph.h>
#include <w32/com/com_object.h>

namespace w32 {
namespace capture {

// A new builder has no graph: the class registry creates it without arguments, so graph_ stays
// null until SetFiltergraph supplies one. Callers set the graph first and then ask for pins,
// interfaces or rendered streams.
class CaptureGraphBuilder : public ComObject<ICaptureGraphBuilder2> {
 public:
  STDMETHODIMP SetFiltergraph(IGraphBuilder* graph) override;
  STDMETHODIMP GetFiltergraph(IGraphBuilder** graph) override;
  STDMETHODIMP SetOutputFileName(const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer,
                                 IFileSinkFilter** sink) override;
  STDMETHODIMP FindInterface(const GUID* category, const GUID* type, IBaseFilter* filter,
                             REFIID riid, void** object) override;
  // The source is typed as IUnknown because the interface lets a caller pass either a filter or a
  // pin, so it has to be queried before use; FindPin takes its source the same way.
  STDMETHODIMP RenderStream(const GUID* category, const GUID* type, IUnknown* source,
                            IBaseFilter* intermediate, IBaseFilter* renderer) override;
  STDMETHODIMP ControlStream(const GUID* category, const GUID* type, IBaseFilter* filter,
                             REFERENCE_TIME* start, REFERENCE_TIME* stop, WORD startCookie,
                             WORD stopCookie) override;
  STDMETHODIMP AllocCapFile(LPCOLESTR file, DWORDLONG size) override;
  STDMETHODIMP CopyCaptureFile(LPOLESTR oldFile, LPOLESTR newFile, int allowEscAbort,
                               IUnknown* callback) override;
  STDMETHODIMP FindPin(IUnknown* source, PIN_DIRECTION direction, const GUID* category,
                       const GUID* type, BOOL unconnected, int index, IPin** pin) override;

 private:
  bool InGraph(IBaseFilter* filter) const;

  // A counted reference, so the graph outlives the caller's own release for as long as the builder
  // holds it.
  ComPtr<IGraphBuilder> graph_;
};

}  // namespace capture
}  // namespace w32

#include "capture/null_renderer.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/capture_guids.h>

namespace w32 {
namespace capture {

NullRenderer::NullRenderer() : BaseFilter<>(CLSID_NullRenderer), input_(this) {}

// A renderer ends the stream for its graph.
STDMETHODIMP NullRenderer::RendererInput::EndOfStream() {
  if (filter()->State() == State_Running) filter()->NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

}  // namespace capture
}  // namespace w32

#include "capture/null_renderer.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/capture_guids.h>

namespace w32 {
namespace capture {

NullRenderer::NullRenderer() : BaseFilter<>(CLSID_NullRenderer), input_(this) {}

HRESULT NullRenderer::OnPause(FILTER_STATE) {
  std::lock_guard<std::mutex> lock(endLock_);
  phase_ = State_Paused;
  return S_OK;
}

// A stream that ended while paused completes now.
HRESULT NullRenderer::OnRun() {
  std::lock_guard<std::mutex> lock(endLock_);
  phase_ = State_Running;
  if (ended_) NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

HRESULT NullRenderer::OnStop() {
  std::lock_guard<std::mutex> lock(endLock_);
  phase_ = State_Stopped;
  ended_ = false;
  return S_OK;
}

// A renderer ends the stream for its graph.
STDMETHODIMP NullRenderer::RendererInput::EndOfStream() {
  std::lock_guard<std::mutex> lock(owner_->endLock_);
  if (owner_->phase_ == State_Stopped) return S_OK;
  owner_->ended_ = true;
  if (owner_->phase_ == State_Running) owner_->NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

// A flush drops the stream, its end included.
STDMETHODIMP NullRenderer::RendererInput::BeginFlush() {
  std::lock_guard<std::mutex> lock(owner_->endLock_);
  owner_->ended_ = false;
  return S_OK;
}

}  // namespace capture
}  // namespace w32

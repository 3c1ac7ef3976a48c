/*
 * Copies one input stream to several outputs by handing the same sample pointer to the connected
 * outputs in turn, on the caller's thread. The input pin forwards samples, end of stream and
 * flushes through ConnectedOutputs, which snapshots the list under the filter's lock, so the lock
 * isn't held by it during the calls downstream. Outputs offer and accept just the input's
 * connection type, so the input has to be connected first.
 */
#include "capture/record/inf_tee.h"

#include <w32/capture/capture_errors.h>
#include <w32/capture/capture_guids.h>

namespace w32 {
namespace capture {

using Guard = std::lock_guard<std::recursive_mutex>;

InfTee::InfTee() : BaseFilter<>(CLSID_InfTee), input_(this) { AddOutput(); }

void InfTee::AddOutput() {
  std::wstring name = L"Output" + std::to_wstring(outputs_.size() + 1);
  outputs_.push_back(std::make_unique<TeeOutput>(this, name));
}

int InfTee::PinCount() {
  Guard lock(Lock());
  return 1 + static_cast<int>(outputs_.size());
}

PinBase* InfTee::PinAt(int index) {
  Guard lock(Lock());
  if (index == 0) return &input_;
  // Output n sits at index n because the input takes 0: with two outputs, index 2 is the last
  // valid one and 3 gives null.
  if (index < 0 || static_cast<size_t>(index) > outputs_.size()) return nullptr;
  return outputs_[static_cast<size_t>(index - 1)].get();
}

std::vector<InfTee::TeeOutput*> InfTee::ConnectedOutputs() {
  Guard lock(Lock());
  std::vector<TeeOutput*> list;
  for (auto& out : outputs_)
    if (out->IsConnected()) list.push_back(out.get());
  return list;
}

// A new input type must suit every output already connected.
HRESULT InfTee::TeeInput::CheckMediaType(const AM_MEDIA_TYPE& type) {
  if (!MediaTypeComplete(type)) return VFW_E_TYPE_NOT_ACCEPTED;
  for (TeeOutput* out : owner_->ConnectedOutputs())
    if (out->Peer()->QueryAccept(&type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT InfTee::TeeInput::OnReceive(IMediaSample* sample) {
  // The results of Deliver are dropped, so an output that refuses a sample stops neither the
  // others nor the upstream pin.
  for (TeeOutput* out : owner_->ConnectedOutputs()) out->Deliver(sample);
  return S_OK;
}

STDMETHODIMP InfTee::TeeInput::EndOfStream() {
  for (TeeOutput* out : owner_->ConnectedOutputs()) out->DeliverEndOfStream();
  return S_OK;
}

STDMETHODIMP InfTee::TeeInput::BeginFlush() {
  for (TeeOutput* out : owner_->ConnectedOutputs()) out->Peer()->BeginFlush();
  return S_OK;
}

STDMETHODIMP InfTee::TeeInput::EndFlush() {
  for (TeeOutput* out : owner_->ConnectedOutputs()) out->Peer()->EndFlush();
  return S_OK;
}

HRESULT InfTee::TeeOutput::CheckMediaType(const AM_MEDIA_TYPE& type) {
  if (!owner_->input_.IsConnected()) return VFW_E_NOT_CONNECTED;
  const AM_MEDIA_TYPE& in = owner_->input_.ConnectionType().get();
  // Tested in both directions, so a type that fits the input's only one way is refused.
  return MediaTypeFits(type, in) && MediaTypeFits(in, type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT InfTee::TeeOutput::GetMediaType(int position, MediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position != 0 || !owner_->input_.IsConnected()) return VFW_S_NO_MORE_ITEMS;
  *type = owner_->input_.ConnectionType();
  return S_OK;
}

// Keeps one output free for the next connection.
HRESULT InfTee::TeeOutput::CompleteConnect(IPin* peer) {
  HRESULT hr = OutputPin::CompleteConnect(peer);
  if (FAILED(hr)) return hr;
  bool spare = false;
  for (auto& out : owner_->outputs_)
    if (out.get() != this && !out->IsConnected()) spare = true;
  // Connecting the sole pin Output1 adds Output2; reconnecting Output1 later, with Output2 still
  // free, adds nothing.
  if (!spare) owner_->AddOutput();
  return S_OK;
}

}  // namespace capture
}  // namespace w32

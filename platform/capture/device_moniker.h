// The moniker of one listed device, and its read-only property bag.
#pragma once

#include "capture/backend.h"

#include <w32/capture/device_enum.h>
#include <w32/com/com_object.h>

namespace w32 {
namespace capture {

// Names one device from an entry it owns. The entry is const, so the display name and the data
// passed to filters and bags stay the same for the moniker's life.
class DeviceMoniker : public ComObject<IMoniker> {
 public:
  explicit DeviceMoniker(DeviceEntry entry) : entry_(std::move(entry)) {}

  STDMETHODIMP BindToObject(IBindCtx* context, IMoniker* left, REFIID riid,
                            void** object) override;
  STDMETHODIMP BindToStorage(IBindCtx* context, IMoniker* left, REFIID riid,
                             void** object) override;
  STDMETHODIMP GetDisplayName(IBindCtx* context, IMoniker* left, LPOLESTR* name) override;
  STDMETHODIMP IsEqual(IMoniker* other) override;

  const DeviceEntry& entry() const { return entry_; }

 private:
  const DeviceEntry entry_;
};

// Serves the entry's texts as named properties. It holds its own copy of the entry rather than a
// pointer to the moniker, so it stays valid after the moniker is released.
class DevicePropertyBag : public ComObject<IPropertyBag> {
 public:
  explicit DevicePropertyBag(DeviceEntry entry) : entry_(std::move(entry)) {}

  STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
  STDMETHODIMP Write(LPCOLESTR name, VARIANT* value) override;

 private:
  const DeviceEntry entry_;
};

}  // namespace capture
}  // namespace w32

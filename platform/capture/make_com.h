// Creates a COM object and hands its first reference out as interface I.
#pragma once

#include <w32/com/com_object.h>

#include <utility>

namespace w32 {
namespace capture {

template <class I, class T, class... Args>
ComPtr<I> MakeInterface(Args&&... args) {
  ComPtr<I> p;
  p.Attach(static_cast<I*>(MakeComObject<T>(std::forward<Args>(args)...).Detach()));
  return p;
}

}  // namespace capture
}  // namespace w32

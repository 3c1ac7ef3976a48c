// Parts of the capture road that only some builds carry are declared weak
// where they are used; a build without them resolves them to null.
#pragma once

namespace mvcam {

// Whether the weakly declared function was linked in.
template <class Fn>
bool Linked(Fn* fn) {
  return fn != nullptr;
}

}  // namespace mvcam

// The outside-library records are bound on first use and kept while the
// binding holds; a record whose binding fails is dropped on the spot, so
// the next call tries again.
#pragma once

#include <memory>
#include <string>

namespace mvcam {

// Binds a fresh `Lib` from `folder` unless `lib` already holds one; 0 when
// `lib` is bound, else the code the binding failed with.
template <class Lib>
int BindOnce(std::unique_ptr<Lib>& lib, const std::wstring& folder) {
  if (lib) return 0;
  auto fresh = std::make_unique<Lib>();
  int code = fresh->Bind(folder);
  if (code == 0) lib = std::move(fresh);
  return code;
}

}  // namespace mvcam

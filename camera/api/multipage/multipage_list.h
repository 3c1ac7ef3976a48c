// The session's ordered list of image paths that become the pages of one
// multi-page TIFF or PDF file.
#pragma once

#include <string>
#include <vector>

namespace mvcam {

// An entry of exactly this text holds a place in the list and is skipped
// by the writers.
inline constexpr const wchar_t* kPagePlaceholder = L"NULL";

class MultiPageList {
 public:
  // At or beyond the end appends; a negative index puts the path first;
  // otherwise it goes before the entry at `index`.
  void Add(const wchar_t* path, int index);
  // Removes the first entry equal to the path (whole text, letter case
  // counts); no match changes nothing.
  void Remove(const wchar_t* path);
  void Clear() { entries_.clear(); }

  const std::vector<std::wstring>& Entries() const { return entries_; }

 private:
  std::vector<std::wstring> entries_;
};

// Multi-page actions: 0 add, 1 remove, 2 clear, 3 write.
enum MultiPageAction { kPageAdd = 0, kPageRemove = 1, kPageClear = 2, kPageWrite = 3 };

// Runs one action: 0, or a code of the library's table (1600 a write to a
// path that is neither TIFF nor PDF, 1601 an unknown action, and the
// writers' codes). The path must not be null. Writing leaves the list as
// it is.
int RunMultiPageAction(MultiPageList& list, int index, const wchar_t* path, int action);

}  // namespace mvcam

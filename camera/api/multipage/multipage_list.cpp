#include "api/multipage/multipage_list.h"

#include <algorithm>

#include "StringAndFilePro.h"
#include "api/frame/error_codes.h"
#include "api/multipage/multipage_writers.h"

namespace mvcam {

void MultiPageList::Add(const wchar_t* path, int index) {
  if (index < 0) {
    entries_.insert(entries_.begin(), path);
  } else if (static_cast<size_t>(index) >= entries_.size()) {
    entries_.emplace_back(path);
  } else {
    entries_.insert(entries_.begin() + index, path);
  }
}

void MultiPageList::Remove(const wchar_t* path) {
  auto found = std::find(entries_.begin(), entries_.end(), path);
  if (found != entries_.end()) entries_.erase(found);
}

int RunMultiPageAction(MultiPageList& list, int index, const wchar_t* path, int action) {
  if (!path) return err::kBadArgument;
  switch (action) {
    case kPageAdd:
      list.Add(path, index);
      return err::kOk;
    case kPageRemove:
      list.Remove(path);
      return err::kOk;
    case kPageClear:
      list.Clear();
      return err::kOk;
    case kPageWrite:
      switch (CStringAndFilePro::CheckFileType(path)) {
        case 7:
          return WriteMultiPageTiff(list.Entries(), path);
        case 8:
          return WriteMultiPagePdf(list.Entries(), path);
        default:
          return err::kMultiPageBadType;
      }
    default:
      return err::kMultiPageBadAction;
  }
}

}  // namespace mvcam

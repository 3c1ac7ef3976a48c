/*
 * Keeps the ordered page paths and runs the numbered actions on them. A write picks the TIFF or
 * PDF writer from the type code of the output path and runs it through WriteWholeFile, which hands
 * the writer a temporary path.
 */
#include "api/multipage/multipage_list.h"

#include <algorithm>

#include "StringAndFilePro.h"
#include "api/frame/error_codes.h"
#include "api/multipage/multipage_writers.h"
#include "imaging/files/whole_file.h"

namespace mvcam {

void MultiPageList::Add(const wchar_t* path, int index) {
  // Negative values must be caught before the cast below: as size_t, -1 would be huge and append
  // instead.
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
  // Checked ahead of every action, so even a clear, which does not use the path, is refused with
  // null.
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
      // Code 7 is TIFF and 8 is PDF, judged on the final path rather than the temporary one.
      switch (CStringAndFilePro::CheckFileType(path)) {
        // Written whole or not at all: a failed page leaves no file.
        case 7:
          return WriteWholeFile(
              path, [&](const wchar_t* temporary) { return WriteMultiPageTiff(list.Entries(), temporary); },
              err::kTiffNotCreated);
        case 8:
          return WriteWholeFile(
              path, [&](const wchar_t* temporary) { return WriteMultiPagePdf(list.Entries(), temporary); },
              err::kPdfNotCreated);
        default:
          return err::kMultiPageBadType;
      }
    default:
      return err::kMultiPageBadAction;
  }
}

}  // namespace mvcam

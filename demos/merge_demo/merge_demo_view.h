// What the merge demo's dialog logic asks of its window.
#pragma once

#include <string>

namespace yumerge {

class MergeDemoView {
 public:
  virtual ~MergeDemoView() = default;
  // A modal message box with an OK button.
  virtual void ShowMessage(const std::wstring& text, const std::wstring& caption) = 0;
  // The text of the second merge button (1001).
  virtual void SetTifButtonText(const std::wstring& text) = 0;
  // Runs the about box.
  virtual void ShowAbout() = 0;
};

}  // namespace yumerge

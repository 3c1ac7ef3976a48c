// The process-wide picture list and flags as a freshly loaded control has
// them, and no prompt answers or journal left from an earlier test; the
// prompts a test saw.
#pragma once

#include "module_state.h"
#include "picture_dialog.h"
#include "picture_records.h"

#include <w32/testing/ui.h>

#include <string>
#include <vector>

namespace velmora {

inline void ResetPictureState() {
  Pictures() = PictureLists{};
  Clicks() = PictureClicks{};
  theApp.downloadItems.clear();
  theApp.m_globleEditFlag = 1;
  theApp.bSpecialEditFlag = 0;
  theApp.checkedCount = 0;
  theApp.checkedId = 0;
  theApp.bShowpicFlag = 1;
  theApp.m_fileTypeList.clear();
  theApp.lastPicture.clear();
  w32::testing::ClearPromptJournal();
  w32::testing::ClearPromptScript();
}

// The texts of the prompts shown so far, in order.
inline std::vector<std::wstring> PromptTexts() {
  std::vector<std::wstring> out;
  for (const auto& e : w32::testing::PromptJournal()) out.push_back(e.request.text);
  return out;
}

}  // namespace velmora

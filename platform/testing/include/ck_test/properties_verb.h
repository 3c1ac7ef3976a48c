// The "Properties" verb of a control: its misc status, and the one modal
// "General" page the responder answers (gone again afterwards).
#pragma once

#include <w32/com.h>
#include <w32/testing/ui.h>
#include <w32/user.h>

#include <gtest/gtest.h>

#include <string>

namespace ck_test {

inline void ExpectPropertiesVerbOpensGeneralPage(IOleObject* ole, const std::wstring& pageProgId) {
  DWORD misc = 0;
  ole->GetMiscStatus(DVASPECT_CONTENT, &misc);
  EXPECT_EQ(misc, 0x20191u);
  w32::testing::ClearPromptJournal();
  EXPECT_EQ(ole->DoVerb(OLEIVERB_PROPERTIES, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  auto journal = w32::testing::PromptJournal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].request.kind, L"PropertyPage");
  EXPECT_EQ(journal[0].request.caption, L"General");
  EXPECT_EQ(journal[0].request.text, pageProgId);
  EXPECT_EQ(journal[0].reply.answer, IDOK);
  EXPECT_FALSE(IsWindow(journal[0].request.owner));
}

}  // namespace ck_test

/*
 * Checks the document's ownership of its root and its modified mark. A change anywhere in the
 * attached tree must set the mark, while a detached node must no longer reach the document it came
 * from.
 */
#include "base/cca_xml_implement_doc.h"

#include "xml_test_util.h"

namespace {

using xmltest::XmlTest;

class CCA_XmlImplementDocTest : public XmlTest {};

TEST_F(CCA_XmlImplementDocTest, RootReplacementAndModifiedMark) {
  std::unique_ptr<ICA_XMLDoc> doc(module_->CreateDoc());
  EXPECT_EQ(nullptr, doc->GetRoot());
  EXPECT_FALSE(doc->IsModified());
  ICA_XMLNode* first = module_->CreateNode("First");
  first->AppendChild(module_->CreateNode("Child"));
  doc->SetRoot(first);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(first, doc->GetRoot());
  // SetRoot has already set the mark, so it is cleared to let the attribute change alone set it.
  doc->SetModified(false);
  first->GetChild(0)->SetAttributeInt("n", 1);
  EXPECT_TRUE(doc->IsModified()) << "changes deep in the tree mark the document";

  doc->SetRoot(module_->CreateNode("Second"));  // the first root is destroyed
  EXPECT_STREQ("Second", doc->GetRoot()->GetName().GetCStr());
  EXPECT_NE(std::string::npos, Save(doc.get()).find("<Second/>"));
  doc->SetRoot(doc->GetRoot());  // the same root: nothing
  // Null is ignored, so the document keeps the root it has.
  doc->SetRoot(nullptr);
  EXPECT_STREQ("Second", doc->GetRoot()->GetName().GetCStr());
}

TEST_F(CCA_XmlImplementDocTest, DetachedNodesMarkNothing) {
  auto doc = Parse("<r><a/></r>");
  // DetachChild hands ownership to the caller, hence the unique_ptr.
  std::unique_ptr<ICA_XMLNode> a(doc->GetRoot()->DetachChild(0));
  doc->SetModified(false);
  a->SetAttributeUTF8("x", "1");
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace

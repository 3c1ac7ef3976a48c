/*
 * Exercises the element wrapper over a libxml2 tree: lookup by local name, typed attributes, edits
 * of attributes and children, text, namespaces and path selection. Most tests parse a short text,
 * change it through ICA_XMLNode and then check both the live nodes and the saved text, since the
 * wrappers and the tree beneath must agree. Ownership runs through many of them: attached nodes
 * belong to their parent, and DetachChild and SelectNode return nodes the caller must free.
 */
#include "base/cca_xml_implement_node.h"

#include <cmath>

#include "xml_test_util.h"

namespace {

using xmltest::kOfdNs;
using xmltest::XmlTest;

class CCA_XmlImplementNodeTest : public XmlTest {};

TEST_F(CCA_XmlImplementNodeTest, ChildrenByLocalName) {
  auto doc = Parse(
      "<ofd:Pages xmlns:ofd=\"http://www.ofdspec.org/2016\" xmlns=\"urn:d\">"
      "<ofd:Page ID=\"1\"/><Page ID=\"2\"/><page ID=\"3\"/><x:Page xmlns:x=\"urn:x\" ID=\"4\"/></ofd:Pages>");
  ASSERT_NE(nullptr, doc);
  ICA_XMLNode* root = doc->GetRoot();
  EXPECT_STREQ("Pages", root->GetName().GetCStr());
  EXPECT_EQ(u"ofd:Pages", std::u16string(root->GetNameW().GetCStr()));
  // Names match by local part in any namespace but with exact case, so ofd:Page, Page and x:Page
  // count and "page" does not.
  EXPECT_EQ(3, root->CountChildren("Page"));
  ASSERT_NE(nullptr, root->GetChild("Page"));
  EXPECT_EQ(1, root->GetChild("Page")->GetAttributeInt("ID"));
  EXPECT_EQ(2, root->GetChild("Page", 1)->GetAttributeInt("ID"));
  // The index counts matches, not children: the third match is the fourth child, because "page" is
  // passed over.
  EXPECT_EQ(4, root->GetChild("Page", 2)->GetAttributeInt("ID"));
  EXPECT_EQ(nullptr, root->GetChild("Page", 3));
  EXPECT_EQ(3, root->GetChild("page")->GetAttributeInt("ID"));
  EXPECT_EQ(1, root->CountChildren("page"));
  EXPECT_EQ(nullptr, root->GetChild(4));
  EXPECT_EQ(nullptr, root->GetChild(-1));
  CCA_String href, prefix;
  EXPECT_TRUE(root->GetNamespace(href, prefix));
  EXPECT_STREQ(kOfdNs, href.GetCStr());
  EXPECT_STREQ("ofd", prefix.GetCStr());
  // True because this element itself carries the xmlns declaration; a node that merely uses a
  // namespace gives false, as NamespacesOfNewNodes shows.
  EXPECT_TRUE(root->GetNamespaceDefinition(href, prefix));
}

TEST_F(CCA_XmlImplementNodeTest, AttributeCaseFallbackAndTypes) {
  auto doc = Parse("<a SIZE=\"2.5\" size=\"9\" flag=\"True\" on=\"true\" n=\"42abc\"/>");
  ICA_XMLNode* a = doc->GetRoot();
  EXPECT_FLOAT_EQ(2.5f, a->GetAttributeFloat("Size")) << "upper case first";
  EXPECT_FLOAT_EQ(2.5f, a->GetAttributeFloat("sIZE")) << "upper-cased: SIZE";
  auto lower = Parse("<b size=\"9\"/>");
  EXPECT_FLOAT_EQ(9.0f, lower->GetRoot()->GetAttributeFloat("Size")) << "then lower case";
  EXPECT_FALSE(a->HasAttribute("Size")) << "HasAttribute is exact";
  // Only the exact text "true" is seen to count, so "True" reads as false.
  EXPECT_FALSE(a->GetAttributeBool("flag"));
  EXPECT_TRUE(a->GetAttributeBool("on"));
  // The default applies when the attribute is missing.
  EXPECT_TRUE(a->GetAttributeBool("missing", true));
  EXPECT_EQ(42, a->GetAttributeInt("n"));
  EXPECT_EQ(-7, a->GetAttributeInt("missing", -7));
  EXPECT_STREQ("dflt", a->GetAttribute("missing", "dflt").GetCStr());
  float f = 0;
  EXPECT_FALSE(a->TryGetAttributeFloat("nope", f));
}

TEST_F(CCA_XmlImplementNodeTest, NumberAndTextAttributesOnWrite) {
  auto doc = Parse("<a/>");
  ICA_XMLNode* a = doc->GetRoot();
  // Floats are written without trailing zeros or a bare point, so 3.0 becomes "3". A value that
  // rounds to zero must not keep its minus sign.
  struct Case {
    float value;
    const char* text;
  } cases[] = {{2.5f, "2.5"}, {3.0f, "3"}, {-0.0000001f, "0"}, {210.0f, "210"}, {0.35278f, "0.35278"}};
  for (const Case& c : cases) {
    a->SetAttributeFloat("v", c.value);
    EXPECT_STREQ(c.text, a->GetAttributeUTF8("v").GetCStr()) << c.value;
  }
  a->SetAttributeInt("i", -12);
  a->SetAttributeBool("b", false);
  a->SetAttributeW("w", u"中<&\">");
  a->SetAttribute("g", "\xD6\xD0");  // GBK
  EXPECT_STREQ("-12", a->GetAttributeUTF8("i").GetCStr());
  EXPECT_STREQ("false", a->GetAttributeUTF8("b").GetCStr());
  EXPECT_EQ(u"中<&\">", std::u16string(a->GetAttributeW("w").GetCStr()));
  // GBK bytes given to SetAttribute are converted: the UTF-8 getter returns three bytes for the
  // character, and GetAttribute turns them back into the two GBK ones.
  EXPECT_STREQ("\xE4\xB8\xAD", a->GetAttributeUTF8("g").GetCStr());
  EXPECT_STREQ("\xD6\xD0", a->GetAttribute("g").GetCStr());
  EXPECT_TRUE(doc->IsModified());
  // Round trip through text keeps the values literal.
  auto back = Parse(Save(doc.get()));
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(u"中<&\">", std::u16string(back->GetRoot()->GetAttributeW("w").GetCStr()));
}

TEST_F(CCA_XmlImplementNodeTest, AttributeListOperations) {
  auto doc = Parse("<a/>");
  ICA_XMLNode* a = doc->GetRoot();
  // The messages on stderr are part of the checked behaviour. Position 1 is out of range while the
  // list is empty, and the refused "x" does not turn up in the list below.
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, a->GetAttributeCount());
  a->InsertAttributeW(1, "x", u"1");
  EXPECT_EQ("This node doesn't have attribute.\nIndex out of range.\n",
            testing::internal::GetCapturedStderr());
  // The list grows as b; b d; a b d; a b c d. With attributes present, index 99 is taken as the
  // end, so e comes last.
  a->InsertAttributeW(0, "b", u"2");
  a->AddAttributeW("d", u"4");
  a->InsertAttributeW(0, "a", u"1");
  a->InsertAttributeW(2, "c", u"3");
  a->InsertAttributeW(99, "e", u"5");
  // The existing "c" gets the new value and keeps its place, so the count stays 5.
  a->AddAttributeW("c", u"three");  // no second "c"
  ASSERT_EQ(5, a->GetAttributeCount());
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 5; ++i) {
    CCA_String name;
    CCA_WString value;
    ASSERT_TRUE(a->GetAttributeAt(i, name, value));
    EXPECT_STREQ(names[i], name.GetCStr());
  }
  EXPECT_EQ(u"three", std::u16string(a->GetAttributeW("c").GetCStr()));
  EXPECT_TRUE(a->RemoveAttribute("c"));
  EXPECT_FALSE(a->RemoveAttribute("c"));
  EXPECT_EQ(4, a->GetAttributeCount());
  EXPECT_NE(std::string::npos, Save(doc.get()).find("<a a=\"1\" b=\"2\" d=\"4\" e=\"5\"/>"));
}

TEST_F(CCA_XmlImplementNodeTest, InsertAppendDetachRemove) {
  auto doc = Parse("<r><a/><b/></r>");
  ICA_XMLNode* r = doc->GetRoot();
  doc->SetModified(false);
  // Index -1 appends, giving a b c; index 3 equals the count and puts d at the end; index 0 puts
  // "first" in front.
  r->InsertChild(-1, module_->CreateNode("c"));
  r->InsertChild(3, module_->CreateNode("d"));
  r->InsertChild(0, module_->CreateNode("first"));
  EXPECT_TRUE(doc->IsModified());
  ASSERT_EQ(5, r->GetChildCount());
  EXPECT_STREQ("first", r->GetChild(0)->GetName().GetCStr());
  EXPECT_STREQ("c", r->GetChild(3)->GetName().GetCStr());
  EXPECT_STREQ("d", r->GetChild(4)->GetName().GetCStr());

  ICA_XMLNode* b = r->GetChild("b");
  // The same object comes back, not a copy, and the unique_ptr owns it from here on.
  std::unique_ptr<ICA_XMLNode> detached(r->DetachChild(b));
  EXPECT_EQ(b, detached.get());
  EXPECT_EQ(nullptr, r->GetChild("b"));
  r->RemoveChild(r->GetChild("a"));
  // RemoveChild destroys a real child, so it must leave this node alone: detached still owns it.
  r->RemoveChild(detached.get());  // not a child any more: nothing happens
  EXPECT_EQ(nullptr, r->DetachChild(7));
  // release() gives the ownership back to the tree; keeping it as well would free the node twice.
  r->AppendChild(detached.release());  // back in, at the end
  std::string order;
  for (int i = 0; i < r->GetChildCount(); ++i) order += std::string(r->GetChild(i)->GetName().GetCStr()) + " ";
  EXPECT_EQ("first c d b ", order);
  // Reading the saved text again shows that the tree beneath has the same order as the wrappers'
  // child list.
  auto reread = Parse(Save(doc.get()));
  EXPECT_EQ(4, reread->GetRoot()->GetChildCount());
  EXPECT_STREQ("b", reread->GetRoot()->GetChild(3)->GetName().GetCStr());
  r->RemoveChildren("c");
  EXPECT_EQ(3, r->GetChildCount());
  r->RemoveAllChildren();
  EXPECT_EQ(0, r->GetChildCount());
  EXPECT_NE(std::string::npos, Save(doc.get()).find("<r/>"));
}

TEST_F(CCA_XmlImplementNodeTest, NodesRefusedWhereTheyWouldBreakTheTree) {
  auto doc = Parse("<r><a><b/></a></r>");
  ICA_XMLNode* r = doc->GetRoot();
  ICA_XMLNode* a = r->GetChild("a");
  r->AppendChild(a);  // attached: refused
  EXPECT_EQ(1, r->GetChildCount());
  std::unique_ptr<ICA_XMLNode> cut(r->DetachChild(0));
  ICA_XMLNode* inner = cut->GetChild("b");
  // The raw pointer is passed without release(), because a refused node stays with its owner.
  // Accepting it would make a loop in which b holds a and a holds b.
  inner->AppendChild(cut.get());  // would hold its own ancestor: refused
  EXPECT_EQ(0, inner->GetChildCount());
}

// A node cut from one document outlives it and moves into another.
TEST_F(CCA_XmlImplementNodeTest, DetachedNodesOutliveTheirDocument) {
  auto first = Parse("<ofd:R xmlns:ofd=\"http://www.ofdspec.org/2016\"><ofd:Page ID=\"7\">t<ofd:Sub/></ofd:Page></ofd:R>");
  std::unique_ptr<ICA_XMLNode> page(first->GetRoot()->DetachChild(0));
  // The document goes away while page lives on, so the node's names, text and namespace must not
  // point into anything the document owned.
  first.reset();
  auto second = Parse("<Other/>");
  second->GetRoot()->AppendChild(page.release());
  std::string text = Save(second.get());
  // The prefix was declared on the old root, so the cut node must carry a declaration of its own.
  // Its child Sub uses the same one and does not repeat it.
  EXPECT_NE(std::string::npos, text.find("<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\" ID=\"7\">t<ofd:Sub/></ofd:Page>"))
      << text;
  auto third = Parse(text);
  ASSERT_NE(nullptr, third);
  EXPECT_EQ(7, third->GetRoot()->GetChild("Page")->GetAttributeInt("ID"));
}

// Found by fuzzing: an attribute in the xml: namespace pointed into the
// namespace list of the document it was cut from.
TEST_F(CCA_XmlImplementNodeTest, CutNodeWithXmlNamespaceAttribute) {
  // The xml prefix is predefined in XML and needs no declaration, so the saved text must show
  // xml:lang without an xmlns for it.
  auto first = Parse("<r><p xml:lang=\"zh\" xml:space=\"preserve\"><q xml:lang=\"en\"/></p></r>");
  std::unique_ptr<ICA_XMLNode> p(first->GetRoot()->DetachChild(0));
  first.reset();
  // The lookup goes by local name, so "lang" finds xml:lang.
  EXPECT_STREQ("zh", p->GetAttributeUTF8("lang").GetCStr());
  std::unique_ptr<ICA_XMLDoc> second(module_->CreateDoc());
  second->SetRoot(p.release());
  std::string text = Save(second.get());
  EXPECT_NE(std::string::npos, text.find("<p xml:lang=\"zh\" xml:space=\"preserve\">")) << text;
  auto third = Parse(text);
  ASSERT_NE(nullptr, third);
  EXPECT_STREQ("en", third->GetRoot()->GetChild("q")->GetAttributeUTF8("lang").GetCStr());
}

TEST_F(CCA_XmlImplementNodeTest, TextContentIsLiteral) {
  auto doc = Parse("<r><old/></r>");
  ICA_XMLNode* r = doc->GetRoot();
  // The new text replaces the element child as well. It is taken literally, not as markup, and is
  // escaped only on saving.
  r->SetTextUTF8("a < b & c");
  EXPECT_EQ(0, r->GetChildCount());
  EXPECT_STREQ("a < b & c", r->GetTextUTF8().GetCStr());
  EXPECT_NE(std::string::npos, Save(doc.get()).find("<r>a &lt; b &amp; c</r>"));
  r->SetTextW(u"页面");
  EXPECT_EQ(u"页面", std::u16string(r->GetTextW().GetCStr()));
  EXPECT_STREQ("\xD2\xB3\xC3\xE6", r->GetText().GetCStr());
  r->SetText("\xD6\xD0");
  EXPECT_STREQ("\xE4\xB8\xAD", r->GetTextUTF8().GetCStr());
}

// Text that XML 1.0 cannot carry (control characters other than tab, line
// feed and carriage return, U+FFFE, U+FFFF, bytes that are not UTF-8) is
// written as U+FFFD, so every file saved is well-formed.
TEST_F(CCA_XmlImplementNodeTest, CharactersXmlCannotCarryBecomeReplacements) {
  auto text = [](const CCA_WString& w) { return w.IsEmpty() ? std::u16string() : std::u16string(w.GetCStr()); };
  auto doc = Parse("<r><e/><t/></r>");
  ICA_XMLNode* e = doc->GetRoot()->GetChild("e");
  ICA_XMLNode* t = doc->GetRoot()->GetChild("t");
  // Each forbidden unit becomes one U+FFFD, so the text keeps its length; tab and line feed pass
  // unchanged.
  e->SetTextW(u"a\u0002b\u001C\t\n\uFFFF");
  EXPECT_EQ(u"a\uFFFDb\uFFFD\t\n\uFFFD", text(e->GetTextW()));
  e->SetAttributeW("W", u"x\u0001");
  // Three bytes are bad here: the control byte 0x01, 0xFF, which never occurs in UTF-8, and 0xC3,
  // a lead byte with nothing after it. Each gives its own replacement.
  e->SetAttributeUTF8("U", "\x01y\xFF\xC3");
  e->AddAttributeW("A", u"\u0000z");
  e->InsertAttributeW(0, "I", u"\u0008");
  t->SetTextUTF8("\x0B\xE4\xB8\xAD");
  EXPECT_EQ(u"x\uFFFD", text(e->GetAttributeW("W")));
  EXPECT_EQ(u"\uFFFDy\uFFFD\uFFFD", text(e->GetAttributeW("U")));
  EXPECT_EQ(u"\uFFFD", text(e->GetAttributeW("I")));
  EXPECT_EQ(u"\uFFFD\u4E2D", text(t->GetTextW()));
  const std::string saved = Save(doc.get());
  EXPECT_NE(nullptr, Parse(saved)) << saved;
  EXPECT_EQ(std::string::npos, saved.find('\x01'));
}

TEST_F(CCA_XmlImplementNodeTest, TextChildren) {
  auto doc = Parse("<r/>");
  ICA_XMLNode* r = doc->GetRoot();
  ICA_XMLNode* t = module_->CreateNode("x");
  // Type 1 makes this a text node.
  t->SetType(1);
  EXPECT_TRUE(t->IsText());
  t->SetTextUTF8("one");
  r->AppendChild(t);
  // libxml2's own xmlAddChild joins neighbouring text nodes and frees the added one, which would
  // leave t2 pointing at freed memory.
  ICA_XMLNode* t2 = module_->CreateNode("x");
  t2->SetType(1);
  t2->SetTextUTF8("two");
  r->AppendChild(t2);  // beside another text node: not merged away
  r->AppendChild(module_->CreateNode("e"));
  EXPECT_EQ(3, r->GetChildCount());
  EXPECT_EQ(2, r->GetTextChildCount());
  EXPECT_EQ(t2, r->GetTextChild(1));
  EXPECT_EQ(nullptr, r->GetTextChild(2));
  // The parent's text is the joined text of its text children, so the later change to t shows
  // through it.
  EXPECT_STREQ("onetwo", r->GetTextUTF8().GetCStr());
  t->SetTextUTF8("1");
  EXPECT_STREQ("1two", r->GetTextUTF8().GetCStr());
}

TEST_F(CCA_XmlImplementNodeTest, SelectNodeAddsTheNodesPrefix) {
  auto doc = Parse(
      "<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.0\">"
      "<ofd:DocBody><ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot></ofd:DocBody>"
      "<ofd:DocBody/></ofd:OFD>");
  // Starts at -1 so that both a 2 and a 0 can be seen to have been written by SelectNode.
  int count = -1;
  // The path has no prefixes; the root's own "ofd" is added to its steps, so it finds the
  // namespaced DocBody elements. The result is a view the caller frees, while the element stays in
  // the document.
  std::unique_ptr<ICA_XMLNode> body(doc->GetRoot()->SelectNode("/OFD/DocBody", &count, 0));
  ASSERT_NE(nullptr, body);
  EXPECT_EQ(2, count);
  EXPECT_STREQ("DocBody", body->GetName().GetCStr());
  ASSERT_NE(nullptr, body->GetChild("DocRoot"));
  EXPECT_STREQ("Doc_0/Document.xml", body->GetChild("DocRoot")->GetTextUTF8().GetCStr());
  // A view changes no structure of the tree it looks into.
  body->RemoveAllChildren();
  EXPECT_EQ(1, body->GetChildCount());
  // Two matches have indexes 0 and 1, so 2 gives null. A path without matches also gives null and
  // sets the count to 0, and so does a malformed expression give null.
  EXPECT_EQ(nullptr, doc->GetRoot()->SelectNode("/OFD/DocBody", &count, 2));
  EXPECT_EQ(nullptr, doc->GetRoot()->SelectNode("/OFD/Nothing", &count, 0));
  EXPECT_EQ(0, count);
  EXPECT_EQ(nullptr, doc->GetRoot()->SelectNode("///[", &count, 0));
}

TEST_F(CCA_XmlImplementNodeTest, NamespacesOfNewNodes) {
  std::unique_ptr<ICA_XMLDoc> doc(module_->CreateDoc());
  ICA_XMLNode* root = module_->CreateNodeNS("OFD", kOfdNs, "ofd");
  doc->SetRoot(root);
  ICA_XMLNode* body = module_->CreateNode("DocBody");
  // The body shares the root's namespace without declaring it, so GetNamespace succeeds where
  // GetNamespaceDefinition fails.
  body->SetNamespaceOf(root);
  root->AppendChild(body);
  EXPECT_EQ(u"ofd:DocBody", std::u16string(body->GetNameW().GetCStr()));
  CCA_String href, prefix;
  EXPECT_FALSE(body->GetNamespaceDefinition(href, prefix));
  EXPECT_TRUE(body->GetNamespace(href, prefix));
  EXPECT_STREQ("ofd", prefix.GetCStr());
}

}  // namespace

/*
 * Checks how an XML tree is turned into bytes, in formatted and in canonical form. BuildOfd makes
 * a small namespaced document through the module, Write runs a CCA_XmlImplementCreator over it
 * into a memory stream, and the tests compare the resulting text or look for parts of it. Failure
 * paths are tried with null streams and null documents.
 */
#include "base/cca_xml_implement_creator.h"

#include "base/cca_xml_implement_doc.h"
#include "xml_test_util.h"

namespace {

using xmltest::kOfdNs;
using xmltest::XmlTest;

class CCA_XmlImplementCreatorTest : public XmlTest {
 protected:
  // Only the document sits in a unique_ptr: SetRoot and AppendChild take over the raw nodes, so
  // they are not freed here. Each inner node borrows the root's namespace through SetNamespaceOf,
  // which gives it the ofd prefix without a second xmlns declaration in the output.
  std::unique_ptr<ICA_XMLDoc> BuildOfd() {
    std::unique_ptr<ICA_XMLDoc> doc(module_->CreateDoc());
    ICA_XMLNode* root = module_->CreateNodeNS("OFD", kOfdNs, "ofd");
    root->SetAttributeUTF8("Version", "1.0");
    root->SetAttributeUTF8("DocType", "OFD");
    doc->SetRoot(root);
    ICA_XMLNode* body = module_->CreateNode("DocBody");
    body->SetNamespaceOf(root);
    root->AppendChild(body);
    ICA_XMLNode* info = module_->CreateNode("DocInfo");
    info->SetNamespaceOf(root);
    body->AppendChild(info);
    ICA_XMLNode* id = module_->CreateNode("DocID");
    id->SetNamespaceOf(root);
    id->SetTextUTF8("abc");
    info->AppendChild(id);
    ICA_XMLNode* docRoot = module_->CreateNode("DocRoot");
    docRoot->SetNamespaceOf(root);
    docRoot->SetTextUTF8("Doc_0/Document.xml");
    body->AppendChild(docRoot);
    return doc;
  }

  // The cast relies on the module's documents being CCA_XmlImplementDoc objects. A failed save
  // returns the marker "<failed>", which matches no expected text, so the calling check fails
  // visibly.
  std::string Write(ICA_XMLDoc* doc, bool canonical, const char* encoding = "") {
    CCA_XmlImplementCreator creator(static_cast<CCA_XmlImplementDoc*>(doc));
    creator.SetEncoding(encoding);
    std::unique_ptr<ICA_StreamWriter> w(CA_CreateMemoryStreamWriter());
    bool ok = canonical ? creator.SaveCanonicalToStream(w.get()) : creator.SaveToStream(w.get());
    if (!ok) return "<failed>";
    return std::string(reinterpret_cast<const char*>(w->GetBuffer()), static_cast<size_t>(w->GetSize()));
  }
};

TEST_F(CCA_XmlImplementCreatorTest, FormattedOutput) {
  auto doc = BuildOfd();
  EXPECT_EQ(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ofd:OFD xmlns:ofd=\"http://www.ofdspec.org/2016\" Version=\"1.0\" DocType=\"OFD\">\n"
      "  <ofd:DocBody>\n"
      "    <ofd:DocInfo>\n"
      "      <ofd:DocID>abc</ofd:DocID>\n"
      "    </ofd:DocInfo>\n"
      "    <ofd:DocRoot>Doc_0/Document.xml</ofd:DocRoot>\n"
      "  </ofd:DocBody>\n"
      "</ofd:OFD>\n",
      Write(doc.get(), false, "UTF-8"));
  // The fixture's Save must give the same bytes as the creator used directly with UTF-8.
  EXPECT_EQ(Write(doc.get(), false, "UTF-8"), Save(doc.get()));
  std::string plain = Write(doc.get(), false);
  EXPECT_EQ(0u, plain.find("<?xml version=\"1.0\"?>\n")) << "libxml2's default: no encoding named";
}

TEST_F(CCA_XmlImplementCreatorTest, CanonicalOutput) {
  // The input holds what the canonical form changes: the declaration and both comments vanish, b
  // and a are sorted and get double quotes, and the empty V gains an end tag. The escaped
  // ampersand stays escaped.
  auto doc = Parse(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- note -->\n"
      "<ofd:Sig xmlns:ofd=\"http://www.ofdspec.org/2016\" b='2' a='1'><ofd:V/><!--c--><ofd:T>x &amp; y</ofd:T></ofd:Sig>");
  ASSERT_NE(nullptr, doc);
  EXPECT_EQ(
      "<ofd:Sig xmlns:ofd=\"http://www.ofdspec.org/2016\" a=\"1\" b=\"2\">"
      "<ofd:V></ofd:V><ofd:T>x &amp; y</ofd:T></ofd:Sig>",
      Write(doc.get(), true));
}

TEST_F(CCA_XmlImplementCreatorTest, EncodingsAndFailures) {
  auto doc = BuildOfd();
  doc->GetRoot()->SetAttributeW("Name", u"中文");
  std::string gbk = Write(doc.get(), false, "GBK");
  EXPECT_EQ(0u, gbk.find("<?xml version=\"1.0\" encoding=\"GBK\"?>"));
  // The name is looked for as its four GBK bytes, so the text itself must be converted and not
  // just the declaration.
  EXPECT_NE(std::string::npos, gbk.find("Name=\"\xD6\xD0\xCE\xC4\""));
  CCA_XmlImplementCreator creator(static_cast<CCA_XmlImplementDoc*>(doc.get()));
  EXPECT_FALSE(creator.SaveToStream(nullptr));
  EXPECT_STREQ("", creator.GetEncoding().GetCStr());
  EXPECT_FALSE(module_->SaveDoc(nullptr, nullptr, "UTF-8"));
  EXPECT_EQ(nullptr, CA_XmlDocToMemoryStream(nullptr));
}

}  // namespace

/*
 * Checks what the parser accepts, alters and refuses. Texts go through the fixture's Parse, which
 * gives null on failure; stderr is captured where messages are expected, and the entity tests
 * limit what a DOCTYPE can pull in or blow up to.
 */
#include "base/cca_xml_implement_parser.h"

#include <ck_test/test_env.h>

#include <fstream>

#include "xml_test_util.h"

namespace {

using xmltest::XmlTest;

class CCA_XmlImplementParserTest : public XmlTest {};

TEST_F(CCA_XmlImplementParserTest, ControlBytesBecomeSpaces) {
  // 0x01, 0x1F and 0x0B are not allowed in XML 1.0, so without the replacement the parse would
  // fail. The tab is legal and stays, and the clean-up does not mark the document as modified.
  auto doc = Parse("<a v=\"x\x01y\x1Fz\">t\x0Bu\tv</a>");
  ASSERT_NE(nullptr, doc);
  EXPECT_STREQ("x y z", doc->GetRoot()->GetAttributeUTF8("v").GetCStr());
  EXPECT_STREQ("t u\tv", doc->GetRoot()->GetTextUTF8().GetCStr());
  EXPECT_FALSE(doc->IsModified());
}

TEST_F(CCA_XmlImplementParserTest, FailuresSayParseFailed) {
  // In turn: no input, an unclosed element, no markup, a declaration without a root, and a
  // mismatched end tag.
  for (const char* text : {"", "<a>", "not xml", "<?xml version=\"1.0\"?>", "<a></b>"}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(nullptr, Parse(text)) << text;
    EXPECT_EQ("parse failed.\n", testing::internal::GetCapturedStderr()) << text;
  }
}

TEST_F(CCA_XmlImplementParserTest, KeepsBlankText) {
  auto doc = Parse("<a>\n  <b/>\n</a>");
  ASSERT_NE(nullptr, doc);
  EXPECT_EQ(1, doc->GetRoot()->GetChildCount()) << "only elements are wrapped";
  EXPECT_STREQ("\n  \n", doc->GetRoot()->GetTextUTF8().GetCStr());
}

// No file or network is read on behalf of a document.
TEST_F(CCA_XmlImplementParserTest, ExternalEntitiesAreNotLoaded) {
  // A real file is written, so an entity that was loaded would show its text.
  std::string secret = ck_test::MakeTempDir("xxe") + "/secret.txt";
  std::ofstream(secret) << "TOP SECRET";
  std::string xxe = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret +
                    "\">]><a>&x;</a>";
  testing::internal::CaptureStderr();
  auto doc = Parse(xxe);
  testing::internal::GetCapturedStderr();
  // Either outcome passes: the parser may refuse the document, or keep it without the file's
  // content.
  if (doc) {
    EXPECT_EQ(std::string::npos, std::string(doc->GetRoot()->GetTextUTF8().GetCStr()).find("SECRET"));
    EXPECT_EQ(std::string::npos, Save(doc.get()).find("SECRET"));
  }
  std::string dtd = "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a>ok</a>";
  auto plain = Parse(dtd);
  ASSERT_NE(nullptr, plain);
  EXPECT_STREQ("ok", plain->GetRoot()->GetTextUTF8().GetCStr());
}

TEST_F(CCA_XmlImplementParserTest, EntityExpansionIsBounded) {
  // Entity a holds 10 characters and each later one repeats the one before ten times, so j would
  // expand to 10^10 characters.
  std::string lol = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
  char prev = 'a';
  for (char c = 'b'; c <= 'j'; ++c) {
    lol += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) lol += std::string("&") + prev + ";";
    lol += "\">";
    prev = c;
  }
  lol += "]><l>&j;</l>";
  testing::internal::CaptureStderr();
  auto doc = Parse(lol);
  testing::internal::GetCapturedStderr();
  if (doc) {
    // The limit is 10 << 20, or 10485760 bytes; a refused parse passes as well.
    EXPECT_LT(doc->GetRoot()->GetTextUTF8().GetLength(), 10 << 20);
  }
}

}  // namespace

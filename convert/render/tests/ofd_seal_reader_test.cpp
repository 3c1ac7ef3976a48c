/*
 * Checks two layers of seal handling. The first group builds DER from a configuration text, reads
 * it with the seal reader and asks ReaderPlugin for the picture, covering element counts, integer
 * range, picture types and the messages for a bad outer shape. The second group puts a scripted
 * plug-in behind a multimedia resource and checks which plug-in calls are made, in which order and
 * with what final result. The reader prints to standard output, so tests that compare a message
 * capture the output around one call at a time.
 */
#include "render/ofd_seal_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/cca_dib.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_resource.h"
#include "render/crf_oes_plugin.h"
#include "reader_plugin.h"
#include "seal_der_fixture.h"
#include "../../ofd/tests/ofd_package_util.h"

namespace {

using namespace ofdtest;
using sealtest::Der;
using sealtest::SealConf;
using sealtest::SealFacts;
using sealtest::SignedValueConf;

// The length is passed explicitly so that zero bytes inside the content survive. A missing string
// reads as "<null>", which keeps it apart from an empty one.
std::string Text(const SES_String& s) {
  if (!s) return "<null>";
  return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s.get())),
                     static_cast<size_t>(ASN1_STRING_length(s.get())));
}

// The starting values are ones a successful call would not give, so a test can tell an output that
// was never written from one set to 0 or -1.
struct Picture {
  int result = 99;
  std::string bytes;
  std::string type;
  int length = -7;
  int typeLength = -7;
  LONG width = -7, height = -7;
};

// An empty vector stands for an input that is not given. The bytes are copied by length, while
// type is read as a C string and so relies on its closing zero. Both buffers belong to the caller
// and are released with delete[].
Picture AskPlugin(const std::vector<uint8_t>& seal, const std::vector<uint8_t>& signedValue) {
  ReaderPlugin plugin;
  Picture p;
  uint8_t* data = nullptr;
  char* type = nullptr;
  p.result = plugin.GetSealPicture(seal.data(), static_cast<int>(seal.size()), signedValue.data(),
                                   static_cast<int>(signedValue.size()), &data, &p.length, &type, &p.typeLength,
                                   &p.width, &p.height);
  if (data) p.bytes.assign(reinterpret_cast<char*>(data), static_cast<size_t>(p.length));
  if (type) p.type = type;
  delete[] data;
  delete[] type;
  return p;
}

class SealReader : public ::testing::Test {};

// Four elements are the record without extensions and five the record with them; three and six lie
// just outside. Even then ReadSeal returns a seal, since the outer SEQUENCE still has two
// elements, and only sealInfo is null. The plug-in, which needs the picture inside it, answers -1.
TEST_F(SealReader, SealInfoElementCounts) {
  struct Case {
    int elements;
    bool read;
    size_t extensions;
  } cases[] = {{3, false, 0}, {4, true, 0}, {5, true, 2}, {6, false, 0}};
  for (const Case& c : cases) {
    SealFacts facts;
    facts.infoElements = c.elements;
    const std::vector<uint8_t> der = Der(SealConf(facts));
    ASSERT_FALSE(der.empty()) << "openssl genconf failed";
    std::unique_ptr<SES_Seal> seal = ReadSeal(der.data(), static_cast<long>(der.size()));
    ASSERT_TRUE(seal) << c.elements;
    EXPECT_EQ(c.read, seal->sealInfo != nullptr) << c.elements;
    EXPECT_TRUE(seal->signInfo) << c.elements;
    if (seal->sealInfo) {
      ASSERT_EQ(c.extensions, seal->sealInfo->extDatas.size());
      ASSERT_TRUE(seal->sealInfo->header);
      EXPECT_EQ("ES", Text(seal->sealInfo->header->id));
      EXPECT_TRUE(seal->sealInfo->header->version.set);
      EXPECT_EQ(4, seal->sealInfo->header->version.value);
      EXPECT_EQ("ES0001", Text(seal->sealInfo->esID));
      ASSERT_TRUE(seal->sealInfo->property);
      ASSERT_EQ(2u, seal->sealInfo->property->certList.size());
      // One-byte contents show that the tag and length were dropped and that the order of the list
      // was kept.
      EXPECT_EQ("\x0a", Text(seal->sealInfo->property->certList[0]));
      EXPECT_EQ("\x0b", Text(seal->sealInfo->property->certList[1]));
      EXPECT_EQ("Seal", Text(seal->sealInfo->property->name));
      if (c.extensions == 2) {
        EXPECT_EQ("\x01", Text(seal->sealInfo->extDatas[0]->extnValue));
        EXPECT_EQ("\x02", Text(seal->sealInfo->extDatas[1]->extnValue));
      }
    }
    const Picture p = AskPlugin(der, {});
    EXPECT_EQ(c.read ? 0 : -1, p.result) << c.elements;
    // A refused seal must leave the outputs alone, so length still holds the -7 set in Picture.
    if (!c.read) EXPECT_EQ(-7, p.length) << "outputs stay untouched";
  }
}

TEST_F(SealReader, PicturesFromSealAndSignedValue) {
  // type is what the seal says and reported what the plug-in returns; they differ for jpg, which
  // is reported as png with its bytes unchanged. The first row gives its length of 10 explicitly,
  // because its two closing zero bytes would otherwise be lost.
  struct Case {
    const char* what;
    std::string type;
    std::string hex;
    bool inSignedValue;
    std::string bytes;
    std::string reported;
  } cases[] = {
      {"png in a signed value", "png", "89504E470D0A1A0A0000", true, std::string("\x89PNG\r\n\x1a\n\0\0", 10), "png"},
      {"png in a seal", "png", "89504E47", false, "\x89PNG", "png"},
      {"an OFD package", "ofd", "504B0304AA", false, "PK\x03\x04\xaa", "ofd"},
      {"jpg reports png", "jpg", "FFD8FFE0", false, "\xff\xd8\xff\xe0", "png"},
  };
  for (const Case& c : cases) {
    SealFacts facts;
    facts.pictureType = c.type;
    facts.pictureHex = c.hex;
    const std::vector<uint8_t> der = Der(c.inSignedValue ? SignedValueConf(facts) : SealConf(facts));
    ASSERT_FALSE(der.empty()) << c.what;
    // The side not under test is passed empty, so the picture can come only from the structure the
    // case names.
    const Picture p = c.inSignedValue ? AskPlugin({}, der) : AskPlugin(der, {});
    EXPECT_EQ(0, p.result) << c.what;
    EXPECT_EQ(c.bytes, p.bytes) << c.what;
    EXPECT_EQ(static_cast<int>(c.bytes.size()), p.length) << c.what;
    EXPECT_EQ(c.reported, p.type) << c.what;
    // Three letters and the closing zero.
    EXPECT_EQ(4, p.typeLength) << c.what;
    EXPECT_EQ(40, p.width) << c.what;
    EXPECT_EQ(30, p.height) << c.what;
  }
}

// Follows the path through the signed value to the seal nested in it, which is read from its own
// re-encoded bytes.
TEST_F(SealReader, SignedValueRecord) {
  const std::vector<uint8_t> der = Der(SignedValueConf(SealFacts()));
  ASSERT_FALSE(der.empty());
  std::unique_ptr<SES_Signature> sv = ReadSignedValue(der.data(), static_cast<long>(der.size()));
  // This must be an ASSERT: the lines below dereference toBeSigned, which is null when the inner
  // record does not have seven elements.
  ASSERT_TRUE(sv && sv->toBeSigned);
  EXPECT_TRUE(sv->toBeSigned->version.set);
  EXPECT_EQ(4, sv->toBeSigned->version.value);
  ASSERT_TRUE(sv->toBeSigned->seal && sv->toBeSigned->seal->sealInfo);
  EXPECT_EQ("/Doc_0/Signs/Sign_0/Signature.xml", Text(sv->toBeSigned->propertyInfo));
  EXPECT_TRUE(sv->signature);
}

TEST_F(SealReader, IntegerTooLargeStaysUnset) {
  SealFacts facts;
  // Nine bytes do not fit 64 bits, so the conversion itself fails; the second value below converts
  // but is outside the 32-bit range. Each must give the message once and leave the rest of the
  // seal readable.
  facts.headerVersion = "0x010203040506070809";
  const std::vector<uint8_t> der = Der(SealConf(facts));
  ASSERT_FALSE(der.empty());
  testing::internal::CaptureStdout();
  std::unique_ptr<SES_Seal> seal = ReadSeal(der.data(), static_cast<long>(der.size()));
  EXPECT_EQ("The ASN1 Integer is too large to fit in a long\n", testing::internal::GetCapturedStdout());
  ASSERT_TRUE(seal && seal->sealInfo && seal->sealInfo->header);
  EXPECT_FALSE(seal->sealInfo->header->version.set);
  // One bit beyond a 32-bit LONG is too large as well.
  facts.headerVersion = "2147483648";
  const std::vector<uint8_t> wide = Der(SealConf(facts));
  testing::internal::CaptureStdout();
  seal = ReadSeal(wide.data(), static_cast<long>(wide.size()));
  EXPECT_EQ("The ASN1 Integer is too large to fit in a long\n", testing::internal::GetCapturedStdout());
}

TEST_F(SealReader, OuterMessages) {
  // A SEQUENCE with a single INTEGER: valid DER, but one element short of the two that both entry
  // points require.
  const std::vector<uint8_t> one = Der("asn1=SEQUENCE:s\n[s]\na=INTEGER:1\n");
  const std::vector<uint8_t> notSequence = Der("asn1=INTEGER:5\n");
  ASSERT_FALSE(one.empty());
  // After the two built values come no bytes at all, a SEQUENCE of indefinite length (30 80 00
  // 00), and one that declares five content bytes but holds one. They fail at different checks in
  // Unpack or just after it, yet must give the same message.
  struct Case {
    std::vector<uint8_t> der;
  } cases[] = {{one}, {notSequence}, {{}}, {{0x30, 0x80, 0x00, 0x00}}, {{0x30, 0x05, 0x02}}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadSeal(c.der.data(), static_cast<long>(c.der.size())));
    EXPECT_EQ("ESL root must has 2 sequences\n", testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadSignedValue(c.der.data(), static_cast<long>(c.der.size())));
    EXPECT_EQ("Signature root must has 2 sequences\n", testing::internal::GetCapturedStdout());
  }
  // The capture here only keeps the reader's message out of the test log; its text is dropped.
  testing::internal::CaptureStdout();
  EXPECT_EQ(-1, AskPlugin({}, one).result);
  testing::internal::GetCapturedStdout();
}

// ---- Seal pictures of multimedia resources ------------------------------------

// Records the calls and answers them from a script.
class ScriptedPlugin : public ReaderPlugin {
 public:
  // result is the plug-in's return code, where 0 means success, and size is the picture length it
  // reports. The caller's decision depends on both.
  struct Answer {
    int result;
    int size;
  };
  // Sources that a test does not script fail with -1 and no size.
  Answer fromSeal{-1, 0}, fromSignedValue{-1, 0}, fromBoth{-1, 0};
  std::string calls;

  // Only the size is written. The picture pointer stays null, so the caller has nothing to free.
  int Give(const Answer& a, int* size) {
    *size = a.size;
    return a.result;
  }
  // Each override adds a word and a space to calls, so the expected strings in the tests end with
  // a space.
  int GetPictureFromSeal(const uint8_t*, int, int, uint8_t**, int* size, char**, int*, LONG*, LONG*) override {
    calls += "seal ";
    return Give(fromSeal, size);
  }
  int GetPictureFromSignedValue(const uint8_t*, int, int, uint8_t**, int* size, char**, int*, LONG*,
                                LONG*) override {
    calls += "signed ";
    return Give(fromSignedValue, size);
  }
  // Overridden as well, so that the third attempt is recorded as one call and does not run the
  // picture search of ReaderPlugin.
  int GetSealPicture(const uint8_t*, int, const uint8_t*, int, uint8_t**, int* size, char**, int*, LONG*,
                     LONG*) override {
    calls += "both ";
    return Give(fromBoth, size);
  }
};

// Supplies a multimedia resource of format esl inside a small in-memory package. The seal files
// hold plain text, which is enough because the scripted plug-in does not parse them.
class SealPicture : public PackageTest {
 protected:
  // Returns void because the ASSERT macros need it; a failed one leaves only this helper, not the
  // test that called it.
  void Open(bool withSignedValue) {
    Files files = {{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml"))},
                   {"Doc_0/Document.xml",
                    DocumentXml("<ofd:CommonData><ofd:MaxUnitID>1</ofd:MaxUnitID></ofd:CommonData>"
                                "<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>")},
                   {"Doc_0/Pages/Page_0/Content.xml",
                    std::string("<ofd:Page xmlns:ofd=\"") + kNs + "\"><ofd:Content/></ofd:Page>"},
                   {"Doc_0/Signs/Sign_0/Seal.esl", "seal bytes"}};
    // Without the flag the file is absent from the package, yet its path is still set on media_
    // below. The cases without a signed value therefore test a named file that cannot be found.
    if (withSignedValue) files.push_back({"Doc_0/Signs/Sign_0/SignedValue.dat", "signed value"});
    ASSERT_EQ(OFD_OK, package_.Open(MemoryReader(MakeZip(files)), 1));
    doc_.reset(new COFD_Document());
    ASSERT_EQ(0, doc_->LoadDocument(&package_, package_.GetDocBody(0), -1));
    media_.reset(COFD_MultiMedia::Create(doc_.get()));
    media_->SetFormat("esl");
    media_->SetMediaFile("Doc_0/Signs/Sign_0/Seal.esl");
    media_->SetSignedValueFile("Doc_0/Signs/Sign_0/SignedValue.dat");
  }
  // Only the return value matters here. It runs opposite to the plug-in's own codes: 1 means a
  // picture was obtained and 0 that none was.
  int Ask(COFD_OESPlugin* plugin) {
    uint8_t* data = nullptr;
    int size = 0, typeLength = 0;
    char* type = nullptr;
    LONG w = 0, h = 0;
    return media_->GetSealPicture(plugin, 0, &data, &size, &type, &typeLength, &w, &h);
  }
  // Released from the inside out: media_ was created from doc_, and doc_ was loaded from package_.
  // It also lets one test call Open repeatedly.
  void Reset() {
    media_.reset();
    doc_.reset();
    package_.Close();
  }
  void TearDown() override {
    Reset();
    PackageTest::TearDown();
  }
  COFD_Package package_;
  std::unique_ptr<COFD_Document> doc_;
  std::unique_ptr<COFD_MultiMedia> media_;
};

// With both files present, the missing plug-in is the only reason for the 0.
TEST_F(SealPicture, NoPluginGivesNothing) {
  Open(true);
  EXPECT_EQ(0, Ask(nullptr));
}

// The signed value is asked first, then the seal, then both together. Code 0 with size 5 ends the
// search with 1, and size -1 ends it with 0. Code 0 with size 1 is too small, so the seal is asked
// next. The third call comes only when the earlier ones returned nonzero codes: {0, 0} followed by
// {1, 0} stops at 0 after "signed seal ". The third call's own code then decides, 0 giving 1 and
// -1 giving 0.
TEST_F(SealPicture, PluginCallOrderAndSuccessRules) {
  using A = ScriptedPlugin::Answer;
  struct Case {
    const char* what;
    bool signedValue;
    // Kept in the order of the calls; fromSeal comes second here but first in ScriptedPlugin, so
    // the values are assigned by name below.
    A fromSignedValue, fromSeal, fromBoth;
    int result;
    const char* calls;
  } cases[] = {
      {"signed value answers", true, {0, 5}, {0, 5}, {0, 5}, 1, "signed "},
      {"signed value size -1 ends", true, {0, -1}, {0, 5}, {0, 5}, 0, "signed "},
      {"signed value too small, seal answers", true, {0, 1}, {0, 5}, {0, 5}, 1, "signed seal "},
      {"both fail, the third answers", true, {-1, 0}, {-1, 0}, {-1, 5}, 0, "signed seal both "},
      {"both fail nonzero, third gives 0", true, {1, 0}, {1, 0}, {0, 5}, 1, "signed seal both "},
      {"seal size -1 ends", true, {1, 0}, {0, -1}, {0, 5}, 0, "signed seal "},
      {"one fails with 0, no third", true, {0, 0}, {1, 0}, {0, 5}, 0, "signed seal "},
      {"no signed value: seal only", false, {0, 5}, {0, 5}, {0, 5}, 1, "seal "},
      {"no signed value, seal fails", false, {0, 5}, {1, 0}, {0, 5}, 1, "seal both "},
  };
  for (const Case& c : cases) {
    Open(c.signedValue);
    // A new plug-in for each case starts with an empty calls string, so no call from the row
    // before is counted.
    ScriptedPlugin plugin;
    plugin.fromSignedValue = c.fromSignedValue;
    plugin.fromSeal = c.fromSeal;
    plugin.fromBoth = c.fromBoth;
    EXPECT_EQ(c.result, Ask(&plugin)) << c.what;
    EXPECT_EQ(c.calls, plugin.calls) << c.what;
    Reset();
  }
}

// Null is expected for a negative width, a negative height, bytes that are not a package and a
// package without pages. The last call shows that a valid package with one empty page does give a
// bitmap.
TEST_F(SealPicture, RenderOfdPictureRefusals) {
  const std::string bytes = "not a package";
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // The bytes are no package either, so the first two calls would give null even without a check
  // of the size.
  EXPECT_EQ(nullptr, COFD_MultiMedia::RenderOfdPicture(data, static_cast<int>(bytes.size()), -1, 10));
  EXPECT_EQ(nullptr, COFD_MultiMedia::RenderOfdPicture(data, static_cast<int>(bytes.size()), 10, -1));
  EXPECT_EQ(nullptr, COFD_MultiMedia::RenderOfdPicture(data, static_cast<int>(bytes.size()), 10, 10));
  const std::string noPage = MakeZip({{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml"))},
                                      {"Doc_0/Document.xml", DocumentXml("")}});
  EXPECT_EQ(nullptr, COFD_MultiMedia::RenderOfdPicture(reinterpret_cast<const uint8_t*>(noPage.data()),
                                                       static_cast<int>(noPage.size()), 10, 10));
  // The page is 20 by 10 mm and the requested bitmap 8 by 4 pixels, the same 2:1 shape. The
  // content is empty, so only the creation of the bitmap and its width are tested.
  const std::string withPage = MakeZip(
      {{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml"))},
       {"Doc_0/Document.xml",
        DocumentXml("<ofd:CommonData><ofd:PageArea><ofd:PhysicalBox>0 0 20 10</ofd:PhysicalBox></ofd:PageArea>"
                    "</ofd:CommonData><ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>")},
       {"Doc_0/Pages/Page_0/Content.xml", std::string("<ofd:Page xmlns:ofd=\"") + kNs + "\"><ofd:Content/></ofd:Page>"}});
  // The bitmap is the caller's to free, hence the unique_ptr.
  std::unique_ptr<CCA_Dib> bitmap(COFD_MultiMedia::RenderOfdPicture(
      reinterpret_cast<const uint8_t*>(withPage.data()), static_cast<int>(withPage.size()), 8, 4));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(8, bitmap->GetWidth());
}

}  // namespace

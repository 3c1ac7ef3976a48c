// PDF e-seal signatures converted into an OFD document: paths, texts, seal
// annotations, dropped signatures and the package reloaded with its seals.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ofd/cofd_annot.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_signatures.h"
#include "ofd/ofd_codecs.h"
#include "ofd_package_util.h"
#include "pdf/engine/pdf_engine.h"
#include "pdf/pdf_signature_convert.h"
#include "pdf/pdf_tool_library.h"
#include "pdf_writer.h"
#include "pdftool_sample_params.h"
#include "pdf_signature_pdf.h"

namespace {

using namespace ofdtest;
using pdf_signature::SignedValueParser;

// One page with ID 1, the ID that the seals' page references name in these tests. Its BaseLoc has
// to match the path under which SetUp stores Content.xml, or the page has no content to load.
const char* kPages =
    "<ofd:CommonData><ofd:MaxUnitID>20</ofd:MaxUnitID></ofd:CommonData>"
    "<ofd:Pages><ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Content.xml\"/></ofd:Pages>";

// The signed value is what follows the first two bytes of Contents, its
// trailing zero padding cut: enough of a parser to see bytes go through.
bool FakeParser(const std::string& contents, std::vector<uint8_t>* out) {
  // Contents shorter than two bytes would make substr throw, hence the size test. Such input, like
  // pure padding, ends as an empty value while the function still returns true, so telling an
  // empty value from a good one is left to the conversion. Bytes 30 03 01 02 03 00 00 come out as
  // 01 02 03.
  std::string value = contents.size() > 2 ? contents.substr(2) : std::string();
  while (!value.empty() && value.back() == '\0') value.pop_back();
  out->assign(value.begin(), value.end());
  return true;
}

// The length is passed explicitly, so a zero byte inside a seal does not end the string early.
std::string Bytes(const CCA_ByteArray& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.GetData()), static_cast<size_t>(bytes.GetSize()));
}

// Holds an opened one-page OFD package in memory and the document loaded from it, which the
// conversion writes its signature files into. Widget makes the PDF side of a test and Convert
// joins the two.
class PdfSignatureConvert : public PackageTest {
 protected:
  // The engine's state belongs to the whole process, so it is set up once for the suite, before
  // Widget first asks it to load a PDF.
  static void SetUpTestSuite() { pdf_engine::InitLibrary(nullptr); }
  void SetUp() override {
    PackageTest::SetUp();
    const std::string content = "<ofd:Page xmlns:ofd=\"" + std::string(kNs) + "\"><ofd:Content/></ofd:Page>";
    const Files files = {{"OFD.xml", OfdXml(DocBody("Doc_0/Document.xml"))},
                         {"Doc_0/Document.xml", DocumentXml(kPages)},
                         {"Doc_0/Pages/Page_0/Content.xml", content}};
    // The package has to be open before the document, since LoadDocument takes both the package
    // and the body found in it.
    package_.reset(new COFD_Package());
    ASSERT_EQ(OFD_OK, package_->Open(MemoryReader(MakeZip(files)), 1));
    doc_.reset(new COFD_Document());
    ASSERT_EQ(0, doc_->LoadDocument(package_.get(), package_->GetDocBody(0), -1));
  }
  void TearDown() override {
    // The document was loaded with a plain pointer to the package, so it goes first.
    doc_.reset();
    package_.reset();
    PackageTest::TearDown();
  }

  // Writes a signed PDF, loads it from memory and reads the first signature field of its first
  // page. The field is returned by value and used after the PDF and its bytes are gone, so a test
  // may change its flags to build a faulty widget.
  pdf_engine::SignatureField Widget(const std::string& extraSignInfo = "") {
    const std::string bytes = pdf_test::WriteSignedPdf(extraSignInfo);
    int error = -1;
    auto pdf = pdf_engine::LoadMemDocument(bytes.data(), bytes.size(), nullptr, &error);
    pdf_engine::SignatureField field;
    // A PDF that did not load stops the expression before it is dereferenced. EXPECT is used
    // because the fatal ASSERT macros return without a value, which a function returning a field
    // cannot do. After a failure the caller gets a default field.
    EXPECT_TRUE(pdf && pdf_engine::ReadSignatureField(*pdf, 0, 0, &field)) << error;
    return field;
  }
  // Returns null for a dropped signature. Otherwise the caller owns the result until it has been
  // added to the document's signatures.
  COFD_Signature* Convert(const pdf_engine::SignatureField& widget, const SignedValueParser& parser = FakeParser) {
    return pdf_signature::ConvertSignatureWidget(doc_.get(), widget, "in.pdf", parser);
  }

  // Declared before doc_, so that even without TearDown the members would be destroyed document
  // first.
  std::unique_ptr<COFD_Package> package_;
  std::unique_ptr<COFD_Document> doc_;
};

TEST_F(PdfSignatureConvert, BaseLocGivesThePaths) {
  std::unique_ptr<COFD_Signature> signature(Convert(Widget()));
  ASSERT_TRUE(signature);
  // The path of Signature.xml starts with a slash, while the seal and signed value paths do not.
  // The expected strings below keep that difference.
  EXPECT_EQ("/Doc_0/Signs/Sign_0/Signature.xml", Str(signature->GetSignatureXmlPath()));
  EXPECT_EQ("Doc_0/Signs/Sign_0/Seal.esl", Str(signature->GetSealPath()));
  EXPECT_EQ("Doc_0/Signs/Sign_0/SignedValue.dat", Str(signature->GetSignedValuePath()));

  const std::string other = Str(CCA_String("/Doc_0/Signs/Sign_4/Signature.xml"));
  // The folder is taken from BaseLoc, so Sign_4 replaces the fresh Sign_0 and the seal and signed
  // value move along with it. One seal dictionary is supplied so that GetStampAnnot(0) exists and
  // its media paths can be compared as well.
  std::unique_ptr<COFD_Signature> moved(Convert(Widget(
      "<< /BaseLoc (" + other + ") /AnnotationSeals [<< /PageRef 1 /ID 3 /Boundary (0 0 5 5) >>] >>")));
  ASSERT_TRUE(moved);
  EXPECT_EQ(other, Str(moved->GetSignatureXmlPath()));
  EXPECT_EQ("Doc_0/Signs/Sign_4/Seal.esl", Str(moved->GetSealPath()));
  EXPECT_EQ("Doc_0/Signs/Sign_4/Seal.esl", Str(moved->GetStampAnnot(0)->GetSealMedia()->GetMediaFile()));
  EXPECT_EQ("Doc_0/Signs/Sign_4/SignedValue.dat",
            Str(moved->GetStampAnnot(0)->GetSealMedia()->GetSignedValueFile()));
}

// The first two locations name parts the package already holds. The others have a parent or
// current folder step, no folder, no leading slash, an empty step or a backslash.
TEST_F(PdfSignatureConvert, BaseLocThatWouldOverwriteOrLeaveTheFolderIsNotUsed) {
  // Each keeps the fresh folder the signature was given.
  for (const char* baseLoc : {"/Doc_0/Document.xml", "/Doc_0/Pages/Page_0/Content.xml",
                              "/Doc_0/../Signature.xml", "/Doc_0/./Signs/Signature.xml", "/Signature.xml",
                              "Signature.xml", "/Doc_0//Signature.xml", "/Doc_0\\\\x/Signature.xml"}) {
    // In the last case the C++ literal yields two backslashes, which a PDF literal string reads as
    // one.
    std::unique_ptr<COFD_Signature> signature(Convert(Widget(std::string("<< /BaseLoc (") + baseLoc + ") >>")));
    ASSERT_TRUE(signature) << baseLoc;
    // The folder's number is left open because the loop converts eight times against the same
    // document. The checks need just the Signs prefix and the three names agreeing with one
    // another.
    const std::string folder = Str(signature->GetFolder());
    EXPECT_EQ(0u, folder.find("Doc_0/Signs/Sign_")) << baseLoc;
    EXPECT_EQ("/" + folder + "/Signature.xml", Str(signature->GetSignatureXmlPath())) << baseLoc;
    EXPECT_EQ(folder + "/Seal.esl", Str(signature->GetSealPath())) << baseLoc;
  }
}

TEST_F(PdfSignatureConvert, TextsSealAndSignedValue) {
  std::unique_ptr<COFD_Signature> signature(Convert(Widget()));
  ASSERT_TRUE(signature);
  EXPECT_EQ(U16("Acme Seals"), signature->GetProviderName().GetCStr());
  // Six UTF-8 bytes that make two characters, so text outside ASCII is compared too.
  EXPECT_EQ(U16("\xE5\x8D\xB0\xE7\xAB\xA0"), signature->GetCompany().GetCStr());
  EXPECT_EQ(U16("1.0"), signature->GetVersion().GetCStr());
  EXPECT_EQ(U16("2026-12-18 09:30:00"), signature->GetSignatureDateTime().GetCStr());
  // The two method identifiers differ in their last part, 501 against 401, so a conversion that
  // swapped them would fail here.
  EXPECT_EQ(U16("1.2.156.10197.1.501"), signature->GetSignatureMethod().GetCStr());
  EXPECT_EQ(U16("1.2.156.10197.1.401"), signature->GetCheckMethod().GetCStr());
  EXPECT_EQ(U16("Seal"), signature->GetType().GetCStr());
  CCA_ByteArray seal;
  // GetSealData answers 1 on success, and the seal can be read before the signature has been added
  // to the document.
  ASSERT_EQ(1, signature->GetSealData(seal));
  EXPECT_EQ("Hello seal", Bytes(seal));
}

TEST_F(PdfSignatureConvert, EachSealDictionaryGivesASealAnnotation) {
  std::unique_ptr<COFD_Signature> signature(Convert(Widget()));
  ASSERT_TRUE(signature);
  ASSERT_EQ(3, signature->GetStampAnnotCount());  // the number entry is skipped
  COFD_Annot* first = signature->GetStampAnnot(0);
  EXPECT_EQ(OFD_ANNOT_SEAL, first->GetType());
  EXPECT_EQ(7, first->GetID());
  ASSERT_EQ(1, first->GetPageRefs().GetSize());
  EXPECT_EQ(1, first->GetPageRefs()[0]);
  // Right and bottom are edges, not sizes: 40 - 10 gives a width of 30 and 60 - 20 a height of 40,
  // the numbers the image checks below rely on.
  EXPECT_FLOAT_EQ(10, first->GetBoundary().left);
  EXPECT_FLOAT_EQ(20, first->GetBoundary().top);
  EXPECT_FLOAT_EQ(40, first->GetBoundary().right);
  EXPECT_FLOAT_EQ(60, first->GetBoundary().bottom);

  ASSERT_TRUE(first->GetAppearance());
  ASSERT_EQ(1, first->GetAppearance()->GetObjectCount());
  // The cast yields null for another kind of page object, so the assertion after it checks the
  // kind as well as guarding the reads that follow.
  auto* image = dynamic_cast<COFD_ImageObject*>(first->GetAppearance()->GetObjectAt(0));
  ASSERT_TRUE(image);
  EXPECT_EQ(18, image->GetBlendMode());
  // The image's box is relative to the annotation, not the page: it starts at 0, 0 and repeats the
  // annotation's 30 by 40 size.
  EXPECT_FLOAT_EQ(0, image->m_Boundary.left);
  EXPECT_FLOAT_EQ(0, image->m_Boundary.top);
  EXPECT_FLOAT_EQ(30, image->m_Boundary.Width());
  EXPECT_FLOAT_EQ(40, image->m_Boundary.Height());
  // An OFD image fills the unit square, and the matrix stretches that square over the box: the
  // corner (1, 1) lands on (30, 40), with no shear and no offset.
  const CCA_Matrix& m = image->m_CTM;
  EXPECT_FLOAT_EQ(30, m.a);
  EXPECT_FLOAT_EQ(0, m.b);
  EXPECT_FLOAT_EQ(0, m.c);
  EXPECT_FLOAT_EQ(40, m.d);
  EXPECT_FLOAT_EQ(0, m.e);
  EXPECT_FLOAT_EQ(0, m.f);
  ASSERT_TRUE(image->GetResource());
  // The image and the annotation share one media object, so the file paths checked below hold for
  // both. That media points at the seal file itself, with format esl, and not at an extracted
  // picture.
  EXPECT_EQ(image->GetResource(), first->GetSealMedia());
  EXPECT_EQ(COFD_MultiMedia::kImage, first->GetSealMedia()->GetType());
  EXPECT_EQ("esl", Str(first->GetSealMedia()->GetFormat()));
  EXPECT_EQ("Doc_0/Signs/Sign_0/Seal.esl", Str(first->GetSealMedia()->GetMediaFile()));
  EXPECT_EQ("Doc_0/Signs/Sign_0/SignedValue.dat", Str(first->GetSealMedia()->GetSignedValueFile()));

  EXPECT_EQ(8, signature->GetStampAnnot(1)->GetID());
  // A box of zero width or an empty page list does not cost a seal its annotation: both remain in
  // the count of three.
  EXPECT_FLOAT_EQ(0, signature->GetStampAnnot(1)->GetBoundary().Width());
  EXPECT_EQ(0, signature->GetStampAnnot(2)->GetPageRefs().GetSize());
}

TEST_F(PdfSignatureConvert, SignaturesThatCannotBeHadAreDropped) {
  // This parser reports failure, while the next one reports success with nothing in its output.
  // The conversion must treat both as no signed value.
  const SignedValueParser failing = [](const std::string&, std::vector<uint8_t>*) { return false; };
  const SignedValueParser empty = [](const std::string&, std::vector<uint8_t>* out) {
    out->clear();
    return true;
  };
  EXPECT_FALSE(Convert(Widget(), failing));
  EXPECT_FALSE(Convert(Widget(), empty));
  // An empty std::function throws when called, so the conversion has to test the parser before
  // using it.
  EXPECT_FALSE(Convert(Widget(), SignedValueParser()));

  // Just the flag is cleared and the bytes stay in the field, so the conversion has to go by the
  // flag and not by whether the string is empty. The next two cases work the same way with their
  // own flags.
  pdf_engine::SignatureField noContents = Widget();
  noContents.value.has_contents = false;
  EXPECT_FALSE(Convert(noContents));
  pdf_engine::SignatureField noExtra = Widget();
  noExtra.value.has_extra_sign_info = false;
  EXPECT_FALSE(Convert(noExtra));
  pdf_engine::SignatureField notDictionary = Widget();
  notDictionary.value_is_dictionary = false;
  EXPECT_FALSE(Convert(notDictionary));
  EXPECT_FALSE(pdf_signature::ConvertSignatureWidget(nullptr, Widget(), "in.pdf", FakeParser));
  // Nothing was stored for the dropped ones.
  EXPECT_FALSE(package_->HasFilesUnder("Doc_0/Signs/"));
}

// Starts from a fresh widget for each refusal and spoils one property at a time, so that a failing
// line names the condition that broke.
TEST_F(PdfSignatureConvert, WidgetsTheConversionTakes) {
  EXPECT_TRUE(pdf_signature::IsSealSignatureWidget(Widget()));
  pdf_engine::SignatureField other = Widget();
  other.field_type = "Tx";
  EXPECT_FALSE(pdf_signature::IsSealSignatureWidget(other));
  other = Widget();
  other.value.has_extra_sign_info = false;
  EXPECT_FALSE(pdf_signature::IsSealSignatureWidget(other));
  other = Widget();
  other.value_is_dictionary = false;
  EXPECT_FALSE(pdf_signature::IsSealSignatureWidget(other));
}

TEST_F(PdfSignatureConvert, PackageReloadsWithItsSeals) {
  // Kept as a plain pointer because AddSignature hands the object over to the document's
  // signatures. A unique_ptr here would delete it a second time.
  COFD_Signature* signature = Convert(Widget());
  ASSERT_TRUE(signature);
  ASSERT_EQ(1, doc_->GetOrCreateSignatures()->AddSignature(signature));
  // The files can be read from the package as soon as the signature is added, before the document
  // is saved.
  EXPECT_EQ("Hello seal", FileText(*package_, "Doc_0/Signs/Sign_0/Seal.esl"));
  EXPECT_EQ(std::string("\x01\x02\x03", 3), FileText(*package_, "Doc_0/Signs/Sign_0/SignedValue.dat"));
  const std::string xml = FileText(*package_, "Doc_0/Signs/Sign_0/Signature.xml");
  // The References element has a check method and no children, which agrees with the reference
  // count of 0 after the reload.
  EXPECT_NE(std::string::npos, xml.find("<ofd:References CheckMethod=\"1.2.156.10197.1.401\"/>")) << xml;

  // Saving first puts the signature list into the package, which stays open while the document is
  // replaced. The pointer in signature belongs to the old document and must not be used below this
  // point.
  doc_->Save();
  doc_.reset(new COFD_Document());
  ASSERT_EQ(0, doc_->LoadDocument(package_.get(), package_->GetDocBody(0), -1));
  COFD_Signatures* signatures = doc_->GetSignatures();
  ASSERT_TRUE(signatures);
  ASSERT_EQ(1, signatures->GetCount());
  COFD_Signature* loaded = signatures->GetAt(0);
  EXPECT_EQ(U16("Seal"), loaded->GetType().GetCStr());
  EXPECT_EQ(U16("Acme Seals"), loaded->GetProviderName().GetCStr());
  EXPECT_EQ(U16("2026-12-18 09:30:00"), loaded->GetSignatureDateTime().GetCStr());
  EXPECT_EQ(U16("1.2.156.10197.1.501"), loaded->GetSignatureMethod().GetCStr());
  EXPECT_EQ(0, loaded->GetReferenceCount());
  EXPECT_EQ("Doc_0/Signs/Sign_0/Seal.esl", Str(loaded->GetSealPath()));
  EXPECT_EQ("Doc_0/Signs/Sign_0/SignedValue.dat", Str(loaded->GetSignedValuePath()));
  CCA_ByteArray seal;
  ASSERT_EQ(1, loaded->GetSealData(seal));
  EXPECT_EQ("Hello seal", Bytes(seal));
  ASSERT_EQ(3, loaded->GetStampAnnotCount());
  EXPECT_EQ(7, loaded->GetStampAnnot(0)->GetID());
  EXPECT_FLOAT_EQ(30, loaded->GetStampAnnot(0)->GetBoundary().Width());
  EXPECT_EQ("Doc_0/Signs/Sign_0/Seal.esl", Str(loaded->GetStampAnnot(0)->GetSealMedia()->GetMediaFile()));
}

// Through the signing library's stand-in, loaded from the test's folder.
class PdfSignatureWithLibrary : public PdfSignatureConvert {
 protected:
  void SetUp() override {
    PdfSignatureConvert::SetUp();
    script_ = Path("script.txt");
    journal_ = Path("journal.log");
    // The library reads its script from the file named here, so the variable has to be set before
    // a conversion loads it. The file itself is written by the test through Script.
    setenv("PDFTOOL_SCRIPT", script_.c_str(), 1);
  }
  void TearDown() override {
    // The environment is shared by the whole process, so the variable is removed before other
    // suites run.
    unsetenv("PDFTOOL_SCRIPT");
    PdfSignatureConvert::TearDown();
  }
  // Replaces the whole script. The journal line is put first, so a test that passes "missing =
  // initPDFTool\n" still has its calls recorded.
  void Script(const std::string& extra) { WriteFile(script_, "journal = " + journal_ + "\n" + extra); }
  std::string Journal() { return ReadFile(journal_); }
  std::string script_, journal_;
};

TEST_F(PdfSignatureWithLibrary, SignedValueComesFromTheLibrary) {
  Script("");
  // With no parser given, the conversion loads the library itself to extract the signed value.
  std::unique_ptr<COFD_Signature> signature(pdf_signature::ConvertSignatureWidget(doc_.get(), Widget(), "in.pdf"));
  ASSERT_TRUE(signature);
  // Ownership is given up on the next line, once the add has answered 1. Until then a failed
  // assertion still frees the signature.
  ASSERT_EQ(1, doc_->GetOrCreateSignatures()->AddSignature(signature.get()));
  COFD_Signature* added = signature.release();
  // The DER element at the start of Contents, its padding left behind.
  EXPECT_EQ(std::string("\x30\x03\x01\x02\x03", 5), FileText(*package_, added->GetSignedValuePath().GetCStr()));
  EXPECT_EQ(3, added->GetStampAnnotCount());
  const std::string journal = Journal();
  const size_t init = journal.find("initPDFTool");
  const size_t parse = journal.find("parseOESSignedValue 7 -> ");
  const size_t release = journal.find("releasePDFTool");
  EXPECT_TRUE(init != std::string::npos && parse != std::string::npos && release != std::string::npos) << journal;
  // Parsing has to fall between init and release, and release must come within the conversion,
  // since the journal is read right after it.
  EXPECT_TRUE(init < parse && parse < release) << journal;
}

TEST_F(PdfSignatureWithLibrary, WithoutTheLibraryTheWidgetBecomesNothing) {
  // A library lacking an entry point is no library; so is a signed value
  // the library cannot find.
  for (const char* script : {"missing = parseOESSignedValue\n", "missing = initPDFTool\n"}) {
    // The script changes between rounds, so the test depends on the library being looked up afresh
    // for each conversion.
    Script(script);
    EXPECT_FALSE(pdf_signature::ConvertSignatureWidget(doc_.get(), Widget(), "in.pdf")) << script;
  }
  Script("");
  pdf_engine::SignatureField empty = Widget();
  // Eight zero bytes are padding without a DER element. The has_contents flag is still set, so the
  // refusal has to come from the library's parser.
  empty.value.contents = std::string(8, '\0');
  EXPECT_FALSE(pdf_signature::ConvertSignatureWidget(doc_.get(), empty, "in.pdf"));
  EXPECT_FALSE(package_->HasFilesUnder("Doc_0/Signs/"));
}

// Gives a fixed signed value as its second output.
class FixedSigner : public pdftool::pdfsignature::ISigner {
 public:
  explicit FixedSigner(std::vector<unsigned char> value) : value_(std::move(value)) {}
  // Ignores the data and reports success, so the outputs do not depend on what is signed. The
  // vectors do not change afterwards, and the pointers handed out stay valid while the signer
  // lives.
  bool sign(const unsigned char*, int) override { return true; }
  const unsigned char* firstOutput() const override { return first_.data(); }
  int firstOutputLength() const override { return static_cast<int>(first_.size()); }
  bool hasSecondOutput() const override { return true; }
  const unsigned char* secondOutput() const override { return value_.data(); }
  int secondOutputLength() const override { return static_cast<int>(value_.size()); }

 private:
  std::vector<unsigned char> first_{1, 2, 3};
  std::vector<unsigned char> value_;
};

TEST_F(PdfSignatureWithLibrary, PdfSignedByTheLibraryGivesBackItsSeals) {
  Script("");
  pdf_test::DocSpec plan;
  plan.pages = {pdf_test::PageSpec{}, pdf_test::PageSpec{}};
  const std::string source = Path("source.pdf"), target = Path("signed.pdf");
  ASSERT_TRUE(pdf_test::WriteFile(source, pdf_test::WriteDocument(plan)));

  pdftool::PdfSignParams params = pdftool_test::SampleSignParams();
  params.seal.push_back(0x7f);  // a zero inside the seal is kept
  // The length byte 4 covers aa 00 bb 00, so the value itself ends in a zero. Cutting trailing
  // zeros would lose that byte, and reading the DER length keeps all six.
  const std::vector<unsigned char> signedValue = {0x30, 0x04, 0xaa, 0x00, 0xbb, 0x00};
  {
    // The block ends the library's use before the file is read back. Locals go in reverse order,
    // so the digester is destroyed while the library that created it is still loaded.
    PdfToolLibrary library;
    ASSERT_TRUE(library.Load());
    FixedSigner signer(signedValue);
    std::unique_ptr<pdftool::Digester> digester(library.createDigester(1));
    ASSERT_EQ(0, library.signDocument(source.c_str(), target.c_str(), &params, digester.get(), &signer));
  }

  int error = -1;
  auto pdf = pdf_engine::LoadDocument(target.c_str(), nullptr, &error);
  ASSERT_TRUE(pdf) << error;
  pdf_engine::SignatureField widget;
  bool found = false;
  // Testing found first keeps the matching widget from being overwritten by the next read. The
  // walk over the second page's fields also ends when a read fails, and the assertion below then
  // reports that none matched.
  for (int i = 0; !found && pdf_engine::ReadSignatureField(*pdf, 1, i, &widget); ++i)
    found = pdf_signature::IsSealSignatureWidget(widget);
  ASSERT_TRUE(found);

  COFD_Signature* signature = pdf_signature::ConvertSignatureWidget(doc_.get(), widget, CCA_String(source.c_str()));
  ASSERT_TRUE(signature);
  ASSERT_EQ(1, doc_->GetOrCreateSignatures()->AddSignature(signature));
  doc_->Save();
  doc_.reset(new COFD_Document());
  ASSERT_EQ(0, doc_->LoadDocument(package_.get(), package_->GetDocBody(0), -1));
  ASSERT_TRUE(doc_->GetSignatures());
  ASSERT_EQ(1, doc_->GetSignatures()->GetCount());
  COFD_Signature* loaded = doc_->GetSignatures()->GetAt(0);

  EXPECT_EQ("/Doc_0/Signs/Sign_0/Signature.xml", Str(loaded->GetSignatureXmlPath()));
  EXPECT_EQ(U16("Provider \xe4\xb8\xad"), loaded->GetProviderName().GetCStr());
  EXPECT_EQ(U16("2026-01-02 03:04:05"), loaded->GetSignatureDateTime().GetCStr());
  CCA_ByteArray seal;
  ASSERT_EQ(1, loaded->GetSealData(seal));
  EXPECT_EQ(std::string(params.seal.begin(), params.seal.end()), Bytes(seal));
  EXPECT_EQ(std::string(signedValue.begin(), signedValue.end()),
            FileText(*package_, loaded->GetSignedValuePath().GetCStr()));
  ASSERT_EQ(2, loaded->GetStampAnnotCount());
  for (int i = 0; i < 2; ++i) {
    COFD_Annot* stamp = loaded->GetStampAnnot(i);
    ASSERT_EQ(1, stamp->GetPageRefs().GetSize());
    EXPECT_EQ(params.stamps[i].page, stamp->GetPageRefs()[0]);
    EXPECT_EQ(params.stamps[i].annotId, stamp->GetID());
    // The box is formatted back to text and compared with the string given to the signer, so a
    // mix-up of edges and sizes on the way would show.
    EXPECT_EQ(params.stamps[i].boundary, Str(FormatBox(stamp->GetBoundary())));
  }
}

}  // namespace

// The signing library stand-in through its entry points, as the converter
// loads it: incremental updates that keep the source's bytes, the digest of
// the signed ranges, the signed value in Contents, the script's answers.
#include "pdftool.h"
#include "pdftool_sample_params.h"

#include <ck_test/test_env.h>
#include <pdf_writer.h>

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <png.h>
#include <Object.h>
#include <Dict.h>
#include <GlobalParams.h>
#include <Array.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <goo/GooString.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using pdftool::pdfsignature::ISigner;

// Binary mode keeps the bytes exact, which the prefix and offset comparisons need. A file that
// cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Signs with fixed outputs and remembers what it was asked to sign.
class FixedSigner : public ISigner {
 public:
  // With ok false, sign still records its input but reports refusal, which leads to code 4.
  explicit FixedSigner(std::vector<unsigned char> value, bool ok = true) : value_(std::move(value)), ok_(ok) {}
  bool sign(const unsigned char* data, int length) override {
    // Copied because the buffer belongs to the caller and the test compares it after signDocument
    // has returned.
    signed_.assign(data, data + length);
    return ok_;
  }
  const unsigned char* firstOutput() const override { return first_.data(); }
  int firstOutputLength() const override { return static_cast<int>(first_.size()); }
  bool hasSecondOutput() const override { return true; }
  const unsigned char* secondOutput() const override { return value_.data(); }
  int secondOutputLength() const override { return static_cast<int>(value_.size()); }

  std::vector<unsigned char> signed_;

 private:
  // Differs from the values the tests pass in, so finding value_ in Contents shows that the second
  // output was used.
  std::vector<unsigned char> first_{1, 2, 3};
  std::vector<unsigned char> value_;
  bool ok_;
};

// Gives each test its own directory, a fresh two-page source and the entry points looked up by
// name in the shared library. Tests change the script or the parameters and then call Sign.
class PdfToolStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    // Poppler expects its global parameters to exist before a PDFDoc is opened. They are created
    // once and shared by later tests.
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
    setenv("PDFTOOL_SCRIPT", script_.c_str(), 1);
    // This script holds only a journal path, so signDocument finds no scripted code and really
    // writes the PDF.
    WriteText(script_, "journal = " + dir_ + "/journal.log\n");
    pdf_test::DocSpec plan;
    plan.pages = {pdf_test::PageSpec{}, pdf_test::PageSpec{}};
    ASSERT_TRUE(pdf_test::WriteFile(source_, pdf_test::WriteDocument(plan)));
    ASSERT_TRUE(library_.ok()) << library_.error();
    sign_ = library_.Get<PdfToolSignDocumentFn>("signDocument");
    digester_ = library_.Get<PdfToolCreateDigesterFn>("createDigester");
    parse_ = library_.Get<PdfToolParseSignedValueFn>("parseOESSignedValue");
    // Stops the test before a null function pointer can be called.
    ASSERT_TRUE(sign_ && digester_ && parse_);
  }
  // Keeps later tests in the same process from picking up this test's script.
  void TearDown() override { unsetenv("PDFTOOL_SCRIPT"); }

  static pdftool::PdfSignParams Params() { return pdftool_test::SampleSignParams(); }

  int Sign(const pdftool::PdfSignParams& params, ISigner& signer, const std::string& target) {
    // Created by the library and deleted here after the call, as the interface asks of the caller.
    std::unique_ptr<pdftool::Digester> digester(digester_(1));
    return sign_(source_.c_str(), target.c_str(), &params, digester.get(), &signer);
  }

  // Declaration order matters: the three paths below are built from dir_, and members are
  // initialised in the order they are declared.
  std::string dir_ = ck_test::MakeTempDir("pdftool");
  std::string script_ = dir_ + "/script.txt";
  std::string source_ = dir_ + "/source.pdf";
  std::string target_ = dir_ + "/signed.pdf";
  // Loaded during construction, before SetUp sets the environment variable. That works because the
  // library reads its script at each call.
  ck_test::Library library_{SelfDir() + "/libpdftool.so"};
  PdfToolSignDocumentFn sign_ = nullptr;
  PdfToolCreateDigesterFn digester_ = nullptr;
  PdfToolParseSignedValueFn parse_ = nullptr;

 private:
  static std::string SelfDir() {
    char path[4096] = {};
    // readlink writes no terminator, so the returned count sets the string's length; an error
    // gives an empty path. Cutting at the last slash leaves the directory of the test binary.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string self(path, n > 0 ? n : 0);
    return self.substr(0, self.rfind('/'));
  }
};

// The widget on the given page's Annots whose field type is Sig.
Object SignatureValue(PDFDoc& doc, int page) {
  Object annots = doc.getCatalog()->getPage(page)->getAnnotsObject();
  // A page without annotations gives an object that is not an array, so the type is tested before
  // the length is asked for. Such a page ends in the null result below.
  for (int i = 0; annots.isArray() && i < annots.arrayGetLength(); ++i) {
    Object widget = annots.arrayGet(i);
    if (widget.isDict() && widget.dictLookup("FT").isName("Sig")) return widget.dictLookup("V");
  }
  return Object(objNull);
}

// Follows one signature through the whole file: bytes, ranges, digest, Contents and the extra
// entries. The value ends in a zero that belongs to its DER element, to tell it apart from
// padding.
TEST_F(PdfToolStandIn, SignedPdfKeepsTheSourceAndCarriesTheSignature) {
  FixedSigner signer({0x30, 0x04, 0xaa, 0x00, 0xbb, 0x00});
  ASSERT_EQ(Sign(Params(), signer, target_), 0);

  const std::string original = ReadAll(source_);
  const std::string file = ReadAll(target_);
  ASSERT_GT(file.size(), original.size());
  // An incremental update may only append, so the source must be an exact prefix of the result.
  EXPECT_EQ(file.compare(0, original.size(), original), 0);
  EXPECT_EQ(std::system(("pdfinfo '" + target_ + "' >/dev/null 2>&1").c_str()), 0);

  PDFDoc doc(std::make_unique<GooString>(target_));
  ASSERT_TRUE(doc.isOk());
  // Poppler counts pages from 1 and pageIndex from 0: the sample's pageIndex 1 is page 2 here, and
  // page 1 must stay unsigned.
  EXPECT_EQ(SignatureValue(doc, 1).isNull(), true);
  Object value = SignatureValue(doc, 2);
  ASSERT_TRUE(value.isDict());

  // ByteRange covers the whole file except the Contents string.
  Object range = value.dictLookup("ByteRange");
  ASSERT_TRUE(range.isArray());
  ASSERT_EQ(range.arrayGetLength(), 4);
  // Two pairs of offset and length: r[0] and r[1] describe the part before Contents, r[2] and r[3]
  // the part after it.
  const long long r[4] = {range.arrayGet(0).getIntOrInt64(), range.arrayGet(1).getIntOrInt64(), range.arrayGet(2).getIntOrInt64(),
                          range.arrayGet(3).getIntOrInt64()};
  EXPECT_EQ(r[0], 0);
  // The second range must reach the end of the file, or trailing bytes would be left out of the
  // digest.
  EXPECT_EQ(r[2] + r[3], static_cast<long long>(file.size()));
  // The first range stops just before the opening bracket and the second starts just after the
  // closing one, so both brackets lie in the gap.
  EXPECT_EQ(file[r[1]], '<');
  EXPECT_EQ(file[r[2] - 1], '>');
  // Hashes the two ranges joined, independently of the library's digester. A match shows that the
  // signer was given the digest of the final bytes, with the ByteRange numbers already in place.
  const std::string covered = file.substr(0, r[1]) + file.substr(r[2], r[3]);
  std::vector<unsigned char> digest(SHA256_DIGEST_LENGTH);
  SHA256(reinterpret_cast<const unsigned char*>(covered.data()), covered.size(), digest.data());
  EXPECT_EQ(signer.signed_, digest);

  // Contents: the signed value, zero-padded; the library reads it back.
  Object contents = value.dictLookup("Contents");
  ASSERT_TRUE(contents.isString());
  const GooString* bytes = contents.getString();
  // Longer than the six-byte value, so the string really carries padding for the parser to drop.
  ASSERT_GT(bytes->getLength(), 6);
  // ByteBuffer has only a non-const pointer, hence the cast; the parser merely reads its input.
  pdftool::ByteBuffer in{reinterpret_cast<unsigned char*>(const_cast<char*>(bytes->c_str())), bytes->getLength()};
  pdftool::ByteBuffer out;
  EXPECT_EQ(parse_(&in, &out), 0);
  // Header 30 04 announces four content bytes, so the element is 2 + 4 = 6 bytes long. Trimming
  // zeros alone would return five.
  EXPECT_EQ(std::vector<unsigned char>(out.data, out.data + out.length),
            (std::vector<unsigned char>{0x30, 0x04, 0xaa, 0x00, 0xbb, 0x00}));
  std::free(out.data);

  // ExtraSignInfo from the parameters.
  Object info = value.dictLookup("ExtraSignInfo");
  ASSERT_TRUE(info.isDict());
  EXPECT_EQ(info.dictLookup("ProviderName").getString()->toStr(), "Provider \xe4\xb8\xad");
  EXPECT_EQ(info.dictLookup("SignType").getString()->toStr(), "Seal");
  // The parameter has no leading slash; the written entry does.
  EXPECT_EQ(info.dictLookup("BaseLoc").getString()->toStr(), "/Doc_0/Signs/Sign_0/Signature.xml");
  Object seal = info.dictLookup("SealData");
  ASSERT_TRUE(seal.isStream());
  std::vector<unsigned char> sealBytes = seal.getStream()->toUnsignedChars();
  // The seal also ends in a zero byte, so this catches a stream cut short at a zero.
  EXPECT_EQ(sealBytes, Params().seal);
  Object stamps = info.dictLookup("AnnotationSeals");
  ASSERT_TRUE(stamps.isArray());
  ASSERT_EQ(stamps.arrayGetLength(), 2);
  Object first = stamps.arrayGet(0);
  // Stamps keep the order of the parameters, and PageRef and ID are stored as integers.
  EXPECT_EQ(first.dictLookup("PageRef").getInt(), 1);
  EXPECT_EQ(first.dictLookup("ID").getInt(), 5);
  EXPECT_EQ(first.dictLookup("Boundary").getString()->toStr(), "10 20 30 40");

  // The catalog's form lists the field.
  Object form = doc.getCatalog()->getAcroForm()->copy();
  ASSERT_TRUE(form.isDict());
  // The generated source is signed once, so its form holds exactly one field.
  EXPECT_EQ(form.dictLookup("Fields").arrayGetLength(), 1);
}

// Checks the flip from downward y values to PDF space, where y grows upwards from the page's
// bottom.
TEST_F(PdfToolStandIn, WidgetSitsAtTheBoxInPageSpace) {
  FixedSigner signer({0x01});
  ASSERT_EQ(Sign(Params(), signer, target_), 0);
  PDFDoc doc(std::make_unique<GooString>(target_));
  Object annots = doc.getCatalog()->getPage(2)->getAnnotsObject();
  ASSERT_TRUE(annots.isArray());
  Object rect = annots.arrayGet(0).dictLookup("Rect");
  ASSERT_TRUE(rect.isArray());
  // 10 mm from the left, 20 to 60 mm down a 792-point page.
  EXPECT_NEAR(rect.arrayGet(0).getNum(), 28.3465, 1e-3);
  // The box's bottom, 170.0787 down from the top, becomes the lower edge at 792 - 170.0787 =
  // 621.9213; its top, 56.6929, becomes 735.3071. The x values pass unchanged.
  EXPECT_NEAR(rect.arrayGet(1).getNum(), 792 - 170.0787, 1e-3);
  EXPECT_NEAR(rect.arrayGet(2).getNum(), 113.3858, 1e-3);
  EXPECT_NEAR(rect.arrayGet(3).getNum(), 792 - 56.6929, 1e-3);
}

TEST_F(PdfToolStandIn, SigningIntoTheSourceItselfAppendsToIt) {
  // Read before signing, because the call replaces the only copy of the source.
  const std::string original = ReadAll(source_);
  FixedSigner signer({0x01, 0x02});
  ASSERT_EQ(Sign(Params(), signer, source_), 0);
  const std::string file = ReadAll(source_);
  EXPECT_EQ(file.compare(0, original.size(), original), 0);
  EXPECT_GT(file.size(), original.size());
}

// Existing text in the target shows whether a failing call touched it: each case must return its
// code and leave "before" in place.
TEST_F(PdfToolStandIn, FailuresLeaveTheTargetAlone) {
  WriteText(target_, "before");
  struct Case {
    const char* what;
    int page;
    bool signerOk;
    std::size_t valueSize;
    int code;
  };
  // The source has two pages, so index 2 is the first one out of range. A value of 20000 bytes
  // exceeds the 16384 reserved in Contents. An empty value counts as a signer failure, the same
  // code as a refusal.
  const Case cases[] = {
      {"page out of range", 2, true, 4, 3},
      {"negative page", -1, true, 4, 3},
      {"signer refuses", 0, false, 4, 4},
      {"value too large", 0, true, 20000, 5},
      {"empty value", 0, true, 0, 4},
  };
  for (const Case& c : cases) {
    pdftool::PdfSignParams params = Params();
    params.pageIndex = c.page;
    FixedSigner signer(std::vector<unsigned char>(c.valueSize, 7), c.signerOk);
    EXPECT_EQ(Sign(params, signer, target_), c.code) << c.what;
    EXPECT_EQ(ReadAll(target_), "before") << c.what;
  }
}

TEST_F(PdfToolStandIn, UnreadableSourceAndNullArguments) {
  FixedSigner signer({1});
  pdftool::PdfSignParams params = Params();
  std::unique_ptr<pdftool::Digester> digester(digester_(1));
  // The path is well formed but nothing exists there, so the failure comes from the writer (2),
  // not from the argument checks (1).
  EXPECT_EQ(sign_((dir_ + "/none.pdf").c_str(), target_.c_str(), &params, digester.get(), &signer), 2);
  EXPECT_EQ(sign_(source_.c_str(), target_.c_str(), nullptr, digester.get(), &signer), 1);
  EXPECT_EQ(sign_(source_.c_str(), target_.c_str(), &params, nullptr, &signer), 1);
  // Kind 1 is the one kind known to the library.
  EXPECT_EQ(digester_(2), nullptr);
}

TEST_F(PdfToolStandIn, ScriptedCodeIsReturnedWithoutWriting) {
  // Replaces the script after the library was loaded. The journal line is repeated because the
  // whole file is overwritten.
  WriteText(script_, "signDocument = 9\njournal = " + dir_ + "/journal.log\n");
  FixedSigner signer({1});
  EXPECT_EQ(Sign(Params(), signer, target_), 9);
  // No target existed before, so failing to open it shows that nothing was written.
  EXPECT_FALSE(std::ifstream(target_).good());
  EXPECT_NE(ReadAll(dir_ + "/journal.log").find("signDocument"), std::string::npos);
}

// Needs no PDF and no script, so it loads the library itself instead of using the fixture.
TEST(PdfToolSignedValue, ParsesTheValueAtTheStartOfContents) {
  struct Case {
    std::vector<unsigned char> contents;
    std::vector<unsigned char> value;
  };
  // Case one is 2 header bytes + 2 content bytes = 4. In case two, 81 says that one length byte
  // follows, giving 3 + 1 = 4. Case four claims 127 bytes where two remain, so it falls back to
  // trimming and keeps 30 7f 01. All zeros leave nothing, which is reported as -1.
  const Case cases[] = {
      {{0x30, 0x02, 0x00, 0x00, 0x00, 0x00}, {0x30, 0x02, 0x00, 0x00}},  // DER keeps its own zeros
      {{0x30, 0x81, 0x01, 0x05, 0x00}, {0x30, 0x81, 0x01, 0x05}},        // long length form
      {{0x04, 0x07, 0x00, 0x00}, {0x04, 0x07}},                          // not DER: padding trimmed
      {{0x30, 0x7f, 0x01, 0x00}, {0x30, 0x7f, 0x01}},                    // DER length past the end
      {{0x00, 0x00}, {}},
  };
  ck_test::Library library(ck_test::BinDir() + "/libpdftool.so");
  ASSERT_TRUE(library.ok()) << library.error();
  auto parse = library.Get<PdfToolParseSignedValueFn>("parseOESSignedValue");
  for (const Case& c : cases) {
    std::vector<unsigned char> contents = c.contents;
    pdftool::ByteBuffer in{contents.data(), static_cast<int>(contents.size())};
    pdftool::ByteBuffer out;
    EXPECT_EQ(parse(&in, &out), c.value.empty() ? -1 : 0);
    EXPECT_EQ(std::vector<unsigned char>(out.data, out.data + out.length), c.value);
    // Also reached after the failing case, where data is null and free does nothing.
    std::free(out.data);
  }
}

}  // namespace

namespace {

TEST_F(PdfToolStandIn, EncryptedSourceKeepsItsTextsReadable) {
  const std::string plain = dir_ + "/plain.pdf";
  // Frees the source path for the encrypted copy, since Sign always reads source_.
  std::rename(source_.c_str(), plain.c_str());
  const std::string command =
      "qpdf --encrypt '' owner 256 -- '" + plain + "' '" + source_ + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  FixedSigner signer({0x30, 0x01, 0x07});
  ASSERT_EQ(Sign(Params(), signer, target_), 0);
  PDFDoc doc(std::make_unique<GooString>(target_));
  ASSERT_TRUE(doc.isOk());
  Object value = SignatureValue(doc, 2);
  ASSERT_TRUE(value.isDict());
  Object info = value.dictLookup("ExtraSignInfo");
  ASSERT_TRUE(info.isDict());
  // Strings in an encrypted file are decrypted on reading, so one appended in the wrong form would
  // come back garbled.
  EXPECT_EQ(info.dictLookup("SignType").getString()->toStr(), "Seal");
  Object contents = value.dictLookup("Contents");
  ASSERT_TRUE(contents.isString());
  // Only three bytes are compared because zero padding follows the value. The explicit length
  // keeps the comparison string at exactly those three.
  EXPECT_EQ(contents.getString()->toStr().substr(0, 3), std::string("\x30\x01\x07", 3));
}

}  // namespace

namespace {

// A PNG of w x h pixels, half transparent when translucent.
std::vector<unsigned char> Png(int w, int h, bool translucent) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * 4, 200);
  // Starts at 3 and steps by 4 to reach just the alpha byte of each RGBA pixel.
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = translucent ? 128 : 255;
  png_alloc_size_t size = 0;
  // The first call has no buffer and only reports the size needed; the second writes into a buffer
  // of that size.
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::vector<unsigned char> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
  out.resize(size);
  return out;
}

TEST_F(PdfToolStandIn, AppearancePictureBecomesTheWidgetsAppearance) {
  struct Case {
    const char* what;
    std::vector<unsigned char> picture;
    bool appearance;
    bool mask;
  };
  // Sixteen 'x' bytes pass the minimum length of eight but are neither JPEG nor PNG, so they reach
  // the PNG reader and fail there.
  const Case cases[] = {
      {"translucent png", Png(4, 3, true), true, true},
      {"opaque png", Png(4, 3, false), true, false},
      {"not a picture", std::vector<unsigned char>(16, 'x'), false, false},
  };
  for (const Case& c : cases) {
    pdftool::PdfSignParams params = Params();
    auto image = std::make_shared<pdftool::pdfsignature::ApperanceImage>();
    image->SetData(c.picture.data(), static_cast<int>(c.picture.size()));
    params.appearanceImages.push_back(image);
    FixedSigner signer({0x01});
    // Expected for the unreadable picture too: it costs the widget its appearance, not the
    // signature. Each case overwrites the target of the one before.
    ASSERT_EQ(Sign(params, signer, target_), 0) << c.what;
    EXPECT_EQ(std::system(("pdfinfo '" + target_ + "' >/dev/null 2>&1").c_str()), 0) << c.what;
    PDFDoc doc(std::make_unique<GooString>(target_));
    Object widget = doc.getCatalog()->getPage(2)->getAnnotsObject().arrayGet(0);
    // AP is checked first because a widget without a picture has no such dictionary to look into.
    Object normal = widget.dictLookup("AP").isDict() ? widget.dictLookup("AP").dictLookup("N") : Object(objNull);
    EXPECT_EQ(normal.isStream(), c.appearance) << c.what;
    if (!normal.isStream()) continue;
    Object picture = normal.streamGetDict()->lookup("Resources").dictLookup("XObject").dictLookup("Seal");
    ASSERT_TRUE(picture.isStream()) << c.what;
    EXPECT_EQ(picture.streamGetDict()->lookup("Width").getInt(), 4) << c.what;
    // Only the translucent picture gets a mask; alpha that is 255 throughout is dropped.
    EXPECT_EQ(picture.streamGetDict()->lookup("SMask").isStream(), c.mask) << c.what;
    // Colour samples alone: 4 x 3 pixels x 3 components = 36 bytes. With alpha left in, there
    // would be 48.
    EXPECT_EQ(picture.getStream()->toUnsignedChars().size(), 4u * 3u * 3u) << c.what;
  }
}

}  // namespace

// Images through the package, as a viewer loads a converted page: streams
// stored as they are or re-encoded, shared resources, stencil colours,
// soft masks and their matte, placement and the bounds on size.
#include <ck_test/test_env.h>
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ca_trace.h"
#include "base/cca_codec_module.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/cca_memory_stream_reader.h"
#include "base/cca_memory_stream_writer.h"
#include "base/codec/ca_image_codec.h"
#include "base/codec/ica_image_encoder.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_file.h"
#include "pdf/pdf_images.h"
#include "pdf/pdf_reader.h"
#include "pdf/pdf_tile_merger.h"
#include "pdf_image_samples.h"
#include "pdf_page_fixture.h"
#include "pdf_writer.h"

namespace {

// PDF user space counts 72 points to the inch and the package counts in millimetres, so expected
// lengths are written in points and multiplied by this: 20 points are about 7.06 mm.
constexpr float kMm = 25.4f / 72;

// The trace callback is a lambda without captures and cannot reach the fixture, so the lines it
// receives are kept in this one static list. SetUp empties it, which keeps one test from seeing
// another's lines.
std::vector<std::string>& Traced() {
  static std::vector<std::string> lines;
  return lines;
}

// Images at most 100 pixels wide or high wait for the tile merger; these
// tests are about single images, so theirs are larger.
constexpr int kSide = 101;
// Spells out kSide for the image dictionary; the two must change together, or the samples made by
// Rows and Repeat no longer fill the declared size.
const std::string kSize = "/Width 101 /Height 101 ";

// The hexadecimal samples of height rows, each the given row.
std::string Rows(const std::string& row, int height = kSide) {
  // ASCIIHexDecode skips the line feeds, and the closing > is its end-of-data mark.
  // Rows(Repeat("40")) is thus 101 rows of 101 bytes of 0x40.
  std::string out;
  for (int y = 0; y < height; ++y) out += row + "\n";
  return out + ">";
}
// With the default count a piece is the hex of one pixel: "404040" for RGB, "00ff0000" for CMYK.
// One-bit rows pass a byte count instead, 13 for 104 pixels.
std::string Repeat(const std::string& piece, int count = kSide) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

// A kSide x kSide RGB picture as a JPEG file, through the converter's own
// encoder.
std::string RgbJpeg() {
  // Needs the context made by SetUp, since the encoder comes from its codec module; call it from a
  // fixture test.
  CCA_Dib dib;
  EXPECT_TRUE(dib.Create(kSide, kSide, CA_DIB_RGB));
  // Red grows by 2 a column and green by 2 a row, so with a side of 101 they end at 200 and stay
  // inside their bytes. Blue is 0x40 throughout.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) dib.SetPixel(x, y, 0xFF000000u | (x * 2) << 16 | (y * 2) << 8 | 0x40);
  // Type 3 is the encoder that FormatsGoToTheirFiles pairs with the jpg extension.
  std::unique_ptr<ICA_ImageEncoder> encoder(CCA_Context::Get()->GetCodecModule()->CreateImageEncoder(3));
  CCA_MemoryStreamWriter writer;
  EXPECT_TRUE(encoder && encoder->Encode(&dib, &writer));
  return std::string(reinterpret_cast<const char*>(writer.GetBuffer()), writer.GetSize());
}

// A kSide x kSide CMYK JPEG of one colour.
std::string CmykJpeg(int c, int m, int y, int k) {
  // Uses libjpeg directly, because a four-component JPEG is needed. The standard error handler
  // ends the process on a fatal error, so no failure is returned to the caller.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer and size 0, the library allocates the output itself and enlarges it as
  // needed; the caller has to free it.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = kSide;
  cinfo.image_height = kSide;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  // The defaults depend on in_color_space, so that is set first. They also load the quantisation
  // tables, so the quality comes after them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(kSide * 4);
  for (int x = 0; x < kSide; ++x) {
    row[x * 4] = static_cast<unsigned char>(c);
    row[x * 4 + 1] = static_cast<unsigned char>(m);
    row[x * 4 + 2] = static_cast<unsigned char>(y);
    row[x * 4 + 3] = static_cast<unsigned char>(k);
  }
  // jpeg_write_scanlines advances next_scanline, which ends the loop after 101 passes. The same
  // row is written each time, as the picture has one colour.
  while (cinfo.next_scanline < static_cast<JDIMENSION>(kSide)) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  // Finishing flushes the last bytes and sets the final buffer and size, so the copy into the
  // string must come after it.
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  // Destroying the compressor leaves the memory destination's buffer alone; it came from malloc
  // and is released here, after the copy.
  free(buffer);
  return out;
}

// The data must already be in the form the Filter entry names: hex text for ASCIIHexDecode, a
// whole JPEG file for DCTDecode.
std::string ImageStream(const std::string& entries, const std::string& data) {
  return pdf_test::StreamObject("/Type /XObject /Subtype /Image " + entries, data);
}

// Writes a PDF into a temporary folder, opens it as a package through the PDF reader, and hands
// the tests the converted objects of a page. The fixture owns package, document and pages; layers
// and image objects are borrowed from them and go stale at the next Open or Convert.
class PdfImages : public ::testing::Test {
 protected:
  // The reader factory has to be in place before the first Open, since that is how the package
  // comes to accept a PDF. PdfTileFlush inherits this, so it runs again for that suite.
  static void SetUpTestSuite() {
    pdf_engine::InitLibrary(nullptr);
    OFD_SetPdfReaderFactory(&COFD_PdfReader::Create);
  }
  void SetUp() override {
    CCA_Context::Create();
    Traced().clear();
    CA_SetTraceCallback([](const char* text) { Traced().push_back(text); });
  }
  // Pages go before their document and the document before its package, all three while the
  // context still exists. The callback is removed first, so nothing traced during the release is
  // recorded.
  void TearDown() override {
    CA_SetTraceCallback(nullptr);
    pages_.clear();
    document_.reset();
    package_.reset();
    CCA_Context::Destroy();
  }

  // May be called several times in a test: the counter gives each PDF its own file name, and the
  // previous pages and document are released before their package is replaced. Returns false if
  // the package or its document does not load.
  bool Open(const std::string& pdf) {
    const std::string path = dir_ + "/doc" + std::to_string(++count_) + ".pdf";
    EXPECT_TRUE(pdf_test::WriteFile(path, pdf));
    pages_.clear();
    document_.reset();
    package_.reset(new COFD_Package);
    if (package_->LoadFile(path.c_str(), nullptr, 0) != 0) return false;
    document_.reset(package_->LoadDocument(0, -1));
    return document_ != nullptr;
  }
  // The first layer of page n, its content converted.
  COFD_Layer* Layer(int n) {
    COFD_Page* page = document_->LoadPage(n);
    if (!page) return nullptr;
    // The page is stored before its content is loaded, so it is freed even when loading fails.
    // Keeping it here also keeps the returned layer valid while further pages are loaded.
    pages_.emplace_back(page);
    if (page->LoadContent() != 1) return nullptr;
    return page->GetLayer(0);
  }
  // A one-page document painting content with the image XObjects given as
  // /Im1, /Im2 ... (objects 5, 6 ...), and its layer.
  COFD_Layer* Convert(const std::string& content, const std::vector<std::string>& images,
                      const std::vector<std::string>& more = {}) {
    pdf_test::OnePage plan;
    std::string names;
    // The numbering follows the order of plan.extra: two images give "/Im1 5 0 R /Im2 6 0 R". A
    // soft mask or colour profile passed second is therefore object 6, which is why the
    // dictionaries below refer to 6 0 R.
    for (size_t i = 0; i < images.size(); ++i)
      names += "/Im" + std::to_string(i + 1) + " " + std::to_string(5 + i) + " 0 R ";
    plan.resources = "<< /XObject << " + names + ">> >>";
    plan.extra = images;
    plan.extra.insert(plan.extra.end(), more.begin(), more.end());
    plan.content = content;
    if (!Open(pdf_test::OnePagePdf(plan))) return nullptr;
    return Layer(0);
  }
  // Returns null for a null layer, an index past the end or an object of another type, so a failed
  // conversion ends in the caller's assertion and not in a crash.
  COFD_ImageObject* ImageAt(COFD_Layer* layer, int index) {
    if (!layer || index >= layer->GetObjectCount()) return nullptr;
    COFD_PageObject* object = layer->GetObjectAt(index);
    EXPECT_EQ(object->GetType(), OFD_OBJ_IMAGE);
    return object->GetType() == OFD_OBJ_IMAGE ? static_cast<COFD_ImageObject*>(object) : nullptr;
  }
  // Counts the resources entered for the whole document, not the places they are drawn: an image
  // shown on two pages counts once if it is shared. Without a MultiMedias group the count is 0.
  int MultiMediaCount() {
    COFD_ResourceFile* res = document_->GetResourceFile(1);
    ICA_XMLNode* group = res && res->GetRoot() ? res->GetRoot()->GetChild("MultiMedias") : nullptr;
    return group ? group->CountChildren("MultiMedia") : 0;
  }
  // The caller of OpenMediaFile owns the reader. Null media or a file that does not open gives an
  // empty string, which then fails the comparison with the expected bytes.
  static std::string MediaBytes(COFD_MultiMedia* media) {
    std::unique_ptr<ICA_StreamReader> reader(media ? media->OpenMediaFile() : nullptr);
    if (!reader) return "";
    std::string bytes(static_cast<size_t>(reader->GetSize()), '\0');
    reader->SetPosition(0);
    reader->ReadBlock(&bytes[0], static_cast<int>(bytes.size()));
    return bytes;
  }
  // The part after the last dot, without the dot; empty when there is no media or no dot.
  static std::string Extension(COFD_MultiMedia* media) {
    std::string path = media ? media->GetMediaFile().GetCStr() : "";
    size_t dot = path.rfind('.');
    return dot == std::string::npos ? "" : path.substr(dot + 1);
  }
  // Reads the stored file back into pixels, so tests can check the picture whichever encoder wrote
  // it. The bytes are declared before the reader and so outlive it.
  static std::unique_ptr<CCA_Dib> Decoded(COFD_MultiMedia* media) {
    std::string bytes = MediaBytes(media);
    CCA_MemoryStreamReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()),
                                  false);
    return std::unique_ptr<CCA_Dib>(CA_DecodeImage(&reader, 0));
  }
  // Matches part of a line, and looks at what was traced since SetUp, including earlier
  // conversions in the same test.
  static bool TraceHas(const std::string& words) {
    for (const std::string& line : Traced())
      if (line.find(words) != std::string::npos) return true;
    return false;
  }

  std::string dir_ = ck_test::MakeTempDir("pdfimages");
  int count_ = 0;
  // Declared owner first: members are destroyed in reverse, so pages would still go before the
  // document and the document before the package.
  std::unique_ptr<COFD_Package> package_;
  std::unique_ptr<COFD_Document> document_;
  std::vector<std::unique_ptr<COFD_Page>> pages_;
};

// Checks the table alone, without a context or a document, hence a plain TEST.
TEST(PdfImageTable, FormatsGoToTheirFiles) {
  struct Case {
    int format;
    bool known;
    int convertTo, dib, encoder;
    const char* extension;
  };
  using namespace pdf_engine;
  // Formats with a conversion target are changed to it before encoding: kBitmapCmyk becomes
  // kBitmapRgb32 and is then written by encoder 3 as jpg. kBitmapNone means the bitmap is encoded
  // as it is. The last two rows are formats the table must refuse.
  const std::vector<Case> cases = {
      {kBitmapRgb, true, kBitmapNone, CA_DIB_RGB, 3, "jpg"},
      {kBitmapCmyk, true, kBitmapRgb32, CA_DIB_RGB32, 3, "jpg"},
      {kBitmapMask1, true, kBitmapNone, CA_DIB_INDEX1, 6, "png"},
      {kBitmapCmykAlpha, true, kBitmapArgb, CA_DIB_ARGB, 6, "png"},
      {kBitmapMask8, true, kBitmapNone, CA_DIB_INDEX8, 6, "png"},
      {kBitmapCmykAlpha8, true, kBitmapAlpha8, CA_DIB_INDEX8, 6, "png"},
      {kBitmap1, true, kBitmapNone, CA_DIB_INDEX1, 1, "bmp"},
      {kBitmapCmyk1, true, kBitmap1, CA_DIB_INDEX1, 1, "bmp"},
      {0x010, false, 0, 0, 0, ""},
      {0x320, false, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    PdfImageFileKind kind;
    ASSERT_EQ(PdfImageFileKindOf(c.format, &kind), c.known) << std::hex << c.format;
    // A refused format has no file kind to compare, so the remaining fields are not read.
    if (!c.known) continue;
    EXPECT_EQ(kind.convertTo, c.convertTo) << std::hex << c.format;
    EXPECT_EQ(kind.dibFormat, c.dib) << std::hex << c.format;
    EXPECT_EQ(kind.encoderType, c.encoder) << std::hex << c.format;
    EXPECT_STREQ(kind.extension, c.extension) << std::hex << c.format;
  }
  // Points turn into pixels at 96 dpi: 72 points are 72 * 96 / 72 = 96 pixels and 0.75 points are
  // 1. Zero and negative lengths give 0.
  EXPECT_EQ(PdfImageTargetPixels(72), 96);
  EXPECT_EQ(PdfImageTargetPixels(0.75), 1);
  EXPECT_EQ(PdfImageTargetPixels(0), 0);
  EXPECT_EQ(PdfImageTargetPixels(-5), 0);
}

TEST_F(PdfImages, OneStreamOnTwoPagesIsOneResource) {
  // Fifty times "00ff" is 100 bytes, and the final "80" makes the 101 that a row needs.
  const std::string image =
      ImageStream(kSize + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /ASCIIHexDecode",
                  Rows(Repeat("00ff", 50) + "80"));
  const std::string resources = "<< /XObject << /Im 7 0 R >> >>";
  const std::string content = "q 20 0 0 10 0 0 cm /Im Do Q";
  // Objects are numbered by their place in this list, so the image is object 7. Both pages name
  // that same object in their resources.
  ASSERT_TRUE(Open(pdf_test::WritePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R >>",
      pdf_test::StreamObject("", content),
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 6 0 R >>",
      pdf_test::StreamObject("", content),
      image,
  })));
  COFD_ImageObject* first = ImageAt(Layer(0), 0);
  COFD_ImageObject* second = ImageAt(Layer(1), 0);
  ASSERT_TRUE(first && second && first->GetResource() && second->GetResource());
  // The equal IDs show that both pages refer to one resource; the count shows that no second copy
  // was entered beside it.
  EXPECT_EQ(first->GetResource()->GetID(), second->GetResource()->GetID());
  EXPECT_EQ(MultiMediaCount(), 1);
}

TEST_F(PdfImages, ADocumentLoadedAgainMakesItsOwnResources) {
  const std::string image = ImageStream(kSize + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /ASCIIHexDecode",
                                        Rows(Repeat("40")));
  ASSERT_TRUE(Convert("q 20 0 0 20 0 0 cm /Im1 Do Q", {image}));
  EXPECT_EQ(MultiMediaCount(), 1);
  // The same package read into a second document while the first is gone.
  pages_.clear();
  document_.reset(package_->LoadDocument(0, -1));
  ASSERT_TRUE(document_);
  // The reset above loads the new document and then deletes the old one, so this conversion runs
  // with the first document gone. A resource remembered from that document would be of no use
  // here.
  COFD_ImageObject* again = ImageAt(Layer(0), 0);
  ASSERT_TRUE(again && again->GetResource());
  // The ID has to resolve in the new document, which shows that the resource was entered there.
  EXPECT_TRUE(document_->GetMultiMedia(again->GetResource()->GetID()));
}

TEST_F(PdfImages, RgbJpegIsStoredByteForByteUnlessMasked) {
  const std::string jpeg = RgbJpeg();
  const std::string dict = kSize + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
  COFD_Layer* layer = Convert("q 40 0 0 40 10 10 cm /Im1 Do Q", {ImageStream(dict, jpeg)});
  COFD_ImageObject* image = ImageAt(layer, 0);
  ASSERT_TRUE(image && image->GetResource());
  EXPECT_EQ(Extension(image->GetResource()), "jpg");
  EXPECT_EQ(MediaBytes(image->GetResource()), jpeg);

  // The same JPEG with a soft mask: JPEG has no alpha channel, so the picture is decoded and
  // written as PNG. This call also invalidates the layer and image from the first half.
  layer = Convert("q 40 0 0 40 10 10 cm /Im1 Do Q",
                  {ImageStream(dict + " /SMask 6 0 R", jpeg),
                   ImageStream("/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                               "/Filter /ASCIIHexDecode",
                               "80>")});
  image = ImageAt(layer, 0);
  ASSERT_TRUE(image && image->GetResource());
  EXPECT_EQ(Extension(image->GetResource()), "png");
  std::unique_ptr<CCA_Dib> png = Decoded(image->GetResource());
  ASSERT_TRUE(png);
  // The mask is a single sample of 0x80. The picture keeps its own 101 pixels, and the one sample
  // covers it all, so the alpha at (3, 3) is 0x80.
  EXPECT_EQ(png->GetWidth(), kSide);
  EXPECT_EQ(png->GetPixel(3, 3) >> 24, 0x80u);
}

TEST_F(PdfImages, PassThroughNeedsAPlainJpegOrJpxXObject) {
  const std::string jpeg = RgbJpeg();
  struct Case {
    std::string dict;
    const char* extension;
  };
  // Each row departs in one point from the dictionary that passes through in the test above: the
  // filter is an array, Decode inverts the samples, or the colour space is an ICC profile.
  const std::vector<Case> cases = {
      {"/ColorSpace /DeviceRGB /Filter [/DCTDecode]", "jpg"},  // an array is re-encoded
      {"/ColorSpace /DeviceRGB /Filter /DCTDecode /Decode [1 0 1 0 1 0]", "jpg"},
      {"/ColorSpace [/ICCBased 6 0 R] /Filter /DCTDecode", "jpg"},
  };
  for (const Case& c : cases) {
    // The second stream is object 6, the profile used by the last row; the other rows do not refer
    // to it.
    COFD_Layer* layer = Convert("q 8 0 0 8 0 0 cm /Im1 Do Q",
                                {ImageStream(kSize + "/BitsPerComponent 8 " + c.dict, jpeg),
                                 pdf_test::StreamObject("/N 3 /Alternate /DeviceRGB", "")});
    COFD_ImageObject* image = ImageAt(layer, 0);
    ASSERT_TRUE(image && image->GetResource()) << c.dict;
    EXPECT_EQ(Extension(image->GetResource()), c.extension) << c.dict;
    // The re-encoded file is a jpg too, so the extension cannot tell the two ways apart; the
    // differing bytes do.
    EXPECT_NE(MediaBytes(image->GetResource()), jpeg) << c.dict;
  }
}

TEST_F(PdfImages, RgbJpxIsStoredByteForByte) {
  const std::string jpx = pdf_test::JpxOf(kSide, kSide, 20, 200, 90);
  ASSERT_FALSE(jpx.empty());
  COFD_Layer* layer = Convert(
      "q 40 0 0 40 10 10 cm /Im1 Do Q",
      {ImageStream(kSize + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode", jpx)});
  COFD_ImageObject* image = ImageAt(layer, 0);
  ASSERT_TRUE(image && image->GetResource());
  // A decoded DeviceRGB picture goes to jpg, as DecodedFormatsPickTheirFileKind shows, so jp2
  // already tells that the stream was not re-encoded.
  EXPECT_EQ(Extension(image->GetResource()), "jp2");
  EXPECT_EQ(MediaBytes(image->GetResource()), jpx);
}

TEST_F(PdfImages, CmykJpegIsDecodedAndWrittenAsJpeg) {
  const std::string jpeg = CmykJpeg(255, 0, 0, 0);
  COFD_Layer* layer = Convert(
      "q 8 0 0 8 0 0 cm /Im1 Do Q",
      {ImageStream(kSize + "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Filter /DCTDecode", jpeg)});
  COFD_ImageObject* image = ImageAt(layer, 0);
  ASSERT_TRUE(image && image->GetResource());
  EXPECT_EQ(Extension(image->GetResource()), "jpg");
  // The source has the DCTDecode filter as well, but four components. The result must be a new
  // JPEG, so its bytes have to differ from the source.
  EXPECT_NE(MediaBytes(image->GetResource()), jpeg);
  std::unique_ptr<CCA_Dib> decoded = Decoded(image->GetResource());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->GetWidth(), kSide);
  // Pixels are packed as alpha, red, green, blue from the top byte down. The limits below are wide
  // because the colour conversion and two rounds of JPEG coding shift the values.
  const uint32_t pixel = decoded->GetPixel(1, 1);
  // a cyan: little red, much green and blue
  EXPECT_LT((pixel >> 16) & 0xFF, 80u);
  EXPECT_GT((pixel >> 8) & 0xFF, 120u);
  EXPECT_GT(pixel & 0xFF, 180u);
}

TEST_F(PdfImages, StencilIsAOneBitPngInItsFillColour) {
  // 104 pixels are exactly 13 bytes, so rows have no padding bits. Each byte 0f holds four samples
  // of 0 and then four of 1.
  const std::string stencil =
      ImageStream("/Width 104 /Height 101 /ImageMask true /Filter /ASCIIHexDecode", Rows(Repeat("0f", 13)));
  COFD_Layer* layer = Convert("1 0 0 rg q 8 0 0 1 0 0 cm /Im1 Do Q", {stencil});
  COFD_ImageObject* image = ImageAt(layer, 0);
  ASSERT_TRUE(image && image->GetResource());
  EXPECT_EQ(Extension(image->GetResource()), "png");
  std::unique_ptr<CCA_Dib> png = Decoded(image->GetResource());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->GetBPP(), 1);
  ASSERT_TRUE(png->GetPaletteTable());
  // Both entries carry the fill colour and differ in alpha alone: 0 is clear, 1 is opaque. A
  // stencil sample of 0 paints and so shows entry 1's colour at pixel 0, while pixel 7, a sample
  // of 1, is transparent.
  EXPECT_EQ(png->GetPaletteEntry(0), 0x00FF0000u);
  EXPECT_EQ(png->GetPaletteEntry(1), 0xFFFF0000u);
  EXPECT_EQ(png->GetPixel(0, 0), 0xFFFF0000u);  // sample 0 paints
  EXPECT_EQ(png->GetPixel(7, 0) >> 24, 0u);
}

TEST_F(PdfImages, StencilInTwoColoursMakesTwoResources) {
  const std::string stencil =
      ImageStream("/Width 104 /Height 101 /ImageMask true /Filter /ASCIIHexDecode", Rows(Repeat("0f", 13)));
  COFD_Layer* layer = Convert(
      "1 0 0 rg q 8 0 0 1 0 0 cm /Im1 Do Q 0 0 1 rg q 8 0 0 1 0 10 cm /Im1 Do Q "
      "q 8 0 0 1 0 20 cm /Im1 Do Q",
      {stencil});
  // Objects stand in the layer in drawing order: red, blue, blue again at another height.
  COFD_ImageObject* red = ImageAt(layer, 0);
  COFD_ImageObject* blue = ImageAt(layer, 1);
  COFD_ImageObject* blueAgain = ImageAt(layer, 2);
  ASSERT_TRUE(red && blue && blueAgain);
  // The colour is part of the stored PNG, so one stencil stream needs a resource for each colour
  // it is painted in. The second blue drawing reuses the first one's, which leaves two resources
  // for three drawings.
  EXPECT_NE(red->GetResource()->GetID(), blue->GetResource()->GetID());
  EXPECT_EQ(blue->GetResource()->GetID(), blueAgain->GetResource()->GetID());
  EXPECT_EQ(MultiMediaCount(), 2);
  std::unique_ptr<CCA_Dib> png = Decoded(blue->GetResource());
  ASSERT_TRUE(png);
  EXPECT_EQ(png->GetPixel(0, 0), 0xFF0000FFu);
}

// One placement: the operands of the cm operator and the expected result. Both ctm and boundary
// are in points here and are scaled to millimetres when compared.
struct PlacementCase {
  const char* cm;
  float ctm[6];
  float boundary[4];  // left, top, right, bottom in points
};

TEST_F(PdfImages, ImageMatrixBecomesCtmAndBoundary) {
  // The boundary is measured down from the top of a page 200 points high. In the first case the
  // image spans y from 60 to 90, so top is 200 - 90 = 110 and bottom 200 - 60 = 140. The matrix is
  // relative to the boundary's top left corner, which is why 50 and 60 do not appear in it.
  const std::vector<PlacementCase> cases = {
      {"20 0 0 30 50 60", {20, 0, 0, 30, 0, 0}, {50, 110, 70, 140}},
      // turned by 90 degrees: (0, h, -w, 0, x, y) gives (0, -h, w, 0, 0, h)
      {"0 30 -20 0 50 60", {0, -30, 20, 0, 0, 30}, {30, 110, 50, 140}},
      // drawn upside down
      {"20 0 0 -30 50 90", {20, 0, 0, -30, 0, 30}, {50, 110, 70, 140}},
  };
  const std::string image = ImageStream(kSize + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /ASCIIHexDecode",
                                       Rows(Repeat("40")));
  for (const PlacementCase& c : cases) {
    COFD_ImageObject* object = ImageAt(Convert(std::string("q ") + c.cm + " cm /Im1 Do Q", {image}), 0);
    ASSERT_TRUE(object) << c.cm;
    const CCA_Matrix& m = object->m_CTM;
    const float got[6] = {m.a, m.b, m.c, m.d, m.e, m.f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], c.ctm[i] * kMm, 0.01) << c.cm << " " << i;
    EXPECT_NEAR(object->m_Boundary.left, c.boundary[0] * kMm, 0.01) << c.cm;
    EXPECT_NEAR(object->m_Boundary.top, c.boundary[1] * kMm, 0.01) << c.cm;
    EXPECT_NEAR(object->m_Boundary.right, c.boundary[2] * kMm, 0.01) << c.cm;
    EXPECT_NEAR(object->m_Boundary.bottom, c.boundary[3] * kMm, 0.01) << c.cm;
  }
}

TEST_F(PdfImages, InlineImagesAreNeverShared) {
  // The trailing Q closes the q that the content opens before each copy, so the second placement
  // does not build on the first.
  const std::string inlineImage = "BI /W 101 /H 101 /CS /G /BPC 8 /F /AHx ID " + Rows(Repeat("40")) + " EI Q ";
  COFD_Layer* layer = Convert("q 10 0 0 10 0 0 cm " + inlineImage + "q 10 0 0 10 0 20 cm " + inlineImage, {});
  COFD_ImageObject* first = ImageAt(layer, 0);
  COFD_ImageObject* second = ImageAt(layer, 1);
  ASSERT_TRUE(first && second && first->GetResource() && second->GetResource());
  // The two images have identical data, but an inline image is not an object that could be
  // recognised again, so each drawing gets its own resource.
  EXPECT_NE(first->GetResource()->GetID(), second->GetResource()->GetID());
  EXPECT_EQ(MultiMediaCount(), 2);
}

TEST_F(PdfImages, MatteIsTakenOutOfTheColours) {
  // 64 premultiplied against black under coverage 128 was 127 before.
  COFD_Layer* layer = Convert(
      "q 10 0 0 10 0 0 cm /Im1 Do Q",
      {ImageStream(kSize + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode /SMask 6 0 R",
                   Rows(Repeat("404040"))),
       ImageStream("/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 /Matte [0 0 0] "
                   "/Filter /ASCIIHexDecode",
                   "80>")});
  COFD_ImageObject* image = ImageAt(layer, 0);
  ASSERT_TRUE(image && image->GetResource());
  EXPECT_EQ(Extension(image->GetResource()), "png");
  std::unique_ptr<CCA_Dib> png = Decoded(image->GetResource());
  ASSERT_TRUE(png);
  const uint32_t pixel = png->GetPixel(0, 0);
  EXPECT_EQ(pixel >> 24, 0x80u);
  // With a black matte the colour is divided by the coverage: 64 * 255 / 128 = 127.5. The
  // tolerance of 1 accepts rounding either way.
  EXPECT_NEAR(static_cast<int>((pixel >> 16) & 0xFF), 127, 1);
  EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 127, 1);
}

TEST_F(PdfImages, DecodedFormatsPickTheirFileKind) {
  struct Case {
    std::string dict;
    std::string data;
    const char* extension;
  };
  // Raw samples, so nothing can be passed through and the decoded format alone decides the file:
  // grey goes to png, one-bit grey to bmp, RGB and CMYK to jpg.
  const std::vector<Case> cases = {
      {kSize + "/ColorSpace /DeviceGray /BitsPerComponent 8", Rows(Repeat("80")), "png"},
      {"/Width 104 /Height 101 /ColorSpace /DeviceGray /BitsPerComponent 1", Rows(Repeat("40", 13)), "bmp"},
      {kSize + "/ColorSpace /DeviceRGB /BitsPerComponent 8", Rows(Repeat("ff0000")), "jpg"},
      {kSize + "/ColorSpace /DeviceCMYK /BitsPerComponent 8", Rows(Repeat("00ff0000")), "jpg"},
  };
  for (const Case& c : cases) {
    COFD_Layer* layer = Convert(
        "q 10 0 0 10 0 0 cm /Im1 Do Q",
        {ImageStream("/Filter /ASCIIHexDecode " + c.dict, c.data)});
    COFD_ImageObject* image = ImageAt(layer, 0);
    ASSERT_TRUE(image && image->GetResource()) << c.dict;
    EXPECT_EQ(Extension(image->GetResource()), c.extension) << c.dict;
    // Confirms that the written file can be read back; its colours are not compared here.
    EXPECT_TRUE(Decoded(image->GetResource())) << c.dict;
  }
}

TEST_F(PdfImages, HugeAndBrokenImagesAreLeftOut) {
  const std::string grey =
      ImageStream(kSize + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /ASCIIHexDecode", "00ff>");
  // shown at 96 dpi it would be far above 10^8 pixels
  COFD_Layer* layer = Convert("q 80000 0 0 80000 0 0 cm /Im1 Do Q 0 0 5 5 re f", {grey});
  ASSERT_TRUE(layer);
  // 80000 points are about 106667 pixels at 96 dpi, some 1.1 * 10^10 for the square. The image is
  // dropped, yet the rectangle after it arrives as the single object, so one refused image does
  // not stop the page.
  ASSERT_EQ(layer->GetObjectCount(), 1);
  EXPECT_EQ(layer->GetObjectAt(0)->GetType(), OFD_OBJ_PATH);
  EXPECT_TRUE(TraceHas("too large"));

  // An unknown colour space and a width of 0: neither may leave an object or a resource behind.
  // The count starts from nothing, because Convert opens a new document.
  layer = Convert("q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 0 0 cm /Im2 Do Q",
                  {ImageStream(kSize + "/ColorSpace /Nowhere /BitsPerComponent 8", "ab"),
                   ImageStream("/Width 0 /Height 101 /ColorSpace /DeviceGray /BitsPerComponent 8", "ab")});
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetObjectCount(), 0);
  EXPECT_EQ(MultiMediaCount(), 0);
}

// Tiles of a 5 x 5 grey image each, shown at 50 points, glued by the
// merger and flushed into the layer.
class PdfTileFlush : public PdfImages {
 protected:
  // Loads the same PDF twice: as a package document, which receives the resources, and in the
  // engine, whose page objects are offered to the merger directly. The content may hold nothing
  // but tile drawings, since every object has to be taken.
  COFD_Layer* Flush(const std::string& content, int tiles, const std::string& tileDict) {
    pdf_test::OnePage plan;
    std::string names;
    for (int i = 0; i < tiles; ++i) {
      names += "/T" + std::to_string(i) + " " + std::to_string(5 + i) + " 0 R ";
      char hex[3];
      // Tile i is a flat grey of 40 + 50 * i, giving 28, 5a, 8c, be for four tiles. The buffer
      // holds two digits and the terminator, so five tiles (the last at 240) are the limit before
      // the value outgrows a byte.
      std::snprintf(hex, sizeof hex, "%02x", 40 + 50 * i);
      std::string data;
      // 25 samples fill a 5 x 5 image at 8 bits. A 5 x 5 stencil needs one byte a row and uses
      // just the first five.
      for (int p = 0; p < 25; ++p) data += hex;
      plan.extra.push_back(ImageStream(tileDict, data + ">"));
    }
    plan.resources = "<< /XObject << " + names + ">> >>";
    plan.content = content;
    const std::string pdf = pdf_test::OnePagePdf(plan);
    if (!Open(pdf)) return nullptr;
    int error = 0;
    engine_ = pdf_engine::LoadMemDocument(pdf.data(), pdf.size(), nullptr, &error);
    if (!engine_) return nullptr;
    page_ = pdf_engine::OpenPage(*engine_, 0);
    if (!page_) return nullptr;
    layer_.reset(COFD_Layer::Create(document_.get()));
    COFD_PdfTileMerger* merger = reader_.GetTileMerger();
    // Handed to OfferImage and also called after the loop, because tiles still waiting after the
    // last object would otherwise not reach the layer. It uses layer_, which must be created
    // first.
    auto flush = [&] { reader_.FlushTiles(*page_, document_.get(), page_->page_matrix, layer_.get()); };
    for (const pdf_engine::ObjectRef& object : page_->objects)
      EXPECT_EQ(merger->OfferImage(*object, nullptr, flush), kTileTaken);
    flush();
    return layer_.get();
  }

  COFD_PdfReader reader_;
  // Declared before page_, so the page is destroyed before the engine document it was opened from.
  std::unique_ptr<pdf_engine::Document> engine_;
  std::unique_ptr<pdf_engine::Page> page_;
  std::unique_ptr<COFD_Layer> layer_;
};

// Well under the size at which images bypass the merger; the 5 x 5 must match the 25 samples Flush
// writes.
const char* kGreyTile = "/Width 5 /Height 5 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /ASCIIHexDecode";

TEST_F(PdfTileFlush, ARowOfTilesBecomesOneImage) {
  COFD_Layer* layer = Flush(
      "q 50 0 0 50 0 0 cm /T0 Do Q q 50 0 0 50 50 0 cm /T1 Do Q "
      "q 50 0 0 50 100 0 cm /T2 Do Q q 50 0 0 50 150 0 cm /T3 Do Q",
      4, kGreyTile);
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  COFD_ImageObject* image = ImageAt(layer, 0);
  ASSERT_TRUE(image && image->GetResource());
  EXPECT_NEAR(image->m_Boundary.left, 0, 0.01);
  // The row covers x from 0 to 200 and y from 0 to 50 in PDF space, which is 150 to 200 measured
  // from the top of the page.
  EXPECT_NEAR(image->m_Boundary.top, 150 * kMm, 0.01);
  EXPECT_NEAR(image->m_Boundary.right, 200 * kMm, 0.01);
  EXPECT_NEAR(image->m_Boundary.bottom, 200 * kMm, 0.01);
  const CCA_Matrix& m = image->m_CTM;
  EXPECT_NEAR(m.a, 200 * kMm, 0.01);
  EXPECT_NEAR(m.d, 50 * kMm, 0.01);
  EXPECT_NEAR(m.b, 0, 0.01);
  EXPECT_NEAR(m.c, 0, 0.01);
  EXPECT_NEAR(m.e, 0, 0.01);
  EXPECT_NEAR(m.f, 0, 0.01);
  std::unique_ptr<CCA_Dib> glued = Decoded(image->GetResource());
  ASSERT_TRUE(glued);
  EXPECT_EQ(glued->GetWidth(), 20);
  EXPECT_EQ(glued->GetHeight(), 5);
  // Samples the middle column of tile i, at 5 * i + 2, in the middle row. The distinct greys show
  // that the tiles were glued left to right in their drawn order.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(glued->GetPixel(5 * i + 2, 2) & 0xFF, static_cast<uint32_t>(40 + 50 * i)) << i;
  EXPECT_EQ(MultiMediaCount(), 1);
}

TEST_F(PdfTileFlush, RedStencilTilesKeepTheirColour) {
  COFD_Layer* layer = Flush(
      "1 0 0 rg q 50 0 0 50 0 0 cm /T0 Do Q q 50 0 0 50 50 0 cm /T1 Do Q",
      2, "/Width 5 /Height 5 /ImageMask true /Filter /ASCIIHexDecode");
  ASSERT_TRUE(layer);
  ASSERT_EQ(layer->GetObjectCount(), 1);
  COFD_ImageObject* image = ImageAt(layer, 0);
  ASSERT_TRUE(image && image->GetResource());
  EXPECT_EQ(Extension(image->GetResource()), "png");
  std::unique_ptr<CCA_Dib> glued = Decoded(image->GetResource());
  ASSERT_TRUE(glued);
  // Two tiles of 5 pixels side by side. The palette follows the rule for a single stencil: entry 1
  // is the opaque fill colour and entry 0 is clear.
  EXPECT_EQ(glued->GetWidth(), 10);
  EXPECT_EQ(glued->GetPaletteEntry(1), 0xFFFF0000u);
  EXPECT_EQ(glued->GetPaletteEntry(0) >> 24, 0u);
}

TEST_F(PdfTileFlush, NothingWaitingAddsNothing) {
  ASSERT_TRUE(Open(pdf_test::OnePagePdf(pdf_test::OnePage())));
  pdf_engine::Page page;
  std::unique_ptr<COFD_Layer> layer(COFD_Layer::Create(document_.get()));
  // Three cases that must add nothing: before GetTileMerger has been called, with a merger that
  // holds no tiles, and with no layer to write to. The order matters, since the merger is
  // requested between the first two calls.
  reader_.FlushTiles(page, document_.get(), page.page_matrix, layer.get());  // no merger yet
  reader_.GetTileMerger();
  reader_.FlushTiles(page, document_.get(), page.page_matrix, layer.get());
  reader_.FlushTiles(page, document_.get(), page.page_matrix, nullptr);
  EXPECT_EQ(layer->GetObjectCount(), 0);
}

}  // namespace

// Image objects of a page: the dictionary facets, raw bytes and decoding
// into bitmaps with their masks.
#include "pdf/engine/pdf_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_image_samples.h"

#include "pdf_page_fixture.h"

namespace {

using pdf_engine::DecodedImage;
using pdf_engine::Image;
using pdf_engine::PageObject;
using pdf_test::OnePage;
using pdf_test::PdfPageTest;
using pdf_test::StreamObject;

// Wraps one image in a one-page PDF and hands back its page object. The references point into the
// page held by PdfPageTest, so a second PaintImage in the same test ends the life of the first
// object; finish all checks on one image before painting the next.
class PdfImageTest : public PdfPageTest {
 protected:
  // A page painting image XObject 5 (with more objects after it).
  const PageObject& PaintImage(const std::string& dict, const std::string& data,
                               std::vector<std::string> more = {},
                               const std::string& before = "") {
    OnePage page;
    page.resources = "<< /XObject << /Im 5 0 R >> >>";
    // The image comes first in extra and so becomes object 5, the number /Im refers to. The
    // objects in more follow from 6 on, which is why masks are written as 6 0 R.
    page.extra = {StreamObject("/Type /XObject /Subtype /Image " + dict, data)};
    for (std::string& object : more) page.extra.push_back(std::move(object));
    // The text in before runs inside the q, ahead of the cm, so a colour set there is in force
    // when the image is painted.
    page.content = "q " + before + " 10 0 0 10 0 0 cm /Im Do Q";
    const pdf_engine::Page& opened = Open(page);
    EXPECT_EQ(opened.objects.size(), 1u);
    return *opened.objects.at(0);
  }
  static const Image& ImageOf(const PageObject& object) {
    return *object.image->image;
  }
};

// Checks what can be asked of an image without decoding it, then decodes the same image.
TEST_F(PdfImageTest, FacetsOfAnXObject) {
  const PageObject& object = PaintImage(
      "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode /Decode [0 1 0 1 0 1]",
      "ff0000 00ff00>");
  const Image& image = ImageOf(object);
  EXPECT_EQ(pdf_engine::ImageStreamNumber(image), 5);
  EXPECT_FALSE(pdf_engine::ImageIsStencil(image));
  EXPECT_TRUE(pdf_engine::ImageHasEntry(image, "Decode"));
  EXPECT_FALSE(pdf_engine::ImageHasEntry(image, "SMask"));
  EXPECT_FALSE(pdf_engine::ImageHasEntry(image, "Mask"));
  EXPECT_EQ(pdf_engine::ImageSingleName(image, "Filter"), "ASCIIHexDecode");
  EXPECT_EQ(pdf_engine::ImageSingleName(image, "ColorSpace"), "DeviceRGB");
  EXPECT_FALSE(pdf_engine::ImageMaskInSeparateStep(image));
  std::string raw;
  ASSERT_TRUE(pdf_engine::ReadImageRawBytes(image, &raw));
  // Raw bytes are the stream as stored: the hex text with its space and end mark, not the six
  // samples it stands for.
  EXPECT_EQ(raw, "ff0000 00ff00>");
  // The stream holds 14 bytes, so a limit of 4 makes the read fail rather than return a shortened
  // string.
  EXPECT_FALSE(pdf_engine::ReadImageRawBytes(image, &raw, 4));

  DecodedImage decoded;
  ASSERT_TRUE(pdf_engine::DecodeImage(image, &decoded, true));
  ASSERT_TRUE(decoded.bitmap);
  EXPECT_EQ(decoded.bitmap->format(), pdf_engine::kBitmapRgb);
  // Pixels read as alpha, red, green, blue from the high byte down: samples ff 00 00 give
  // 0xFFFF0000.
  EXPECT_EQ(decoded.bitmap->GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(decoded.bitmap->GetPixel(1, 0), 0xFF00FF00u);
  EXPECT_FALSE(decoded.mask);
  // -1 stands for no matte; a real one is an RGB value, where 0 would mean black.
  EXPECT_EQ(decoded.matte, -1);
}

TEST_F(PdfImageTest, ArrayFiltersAndJpxAskForTheSeparateMaskStep) {
  const PageObject& object = PaintImage(
      "/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Filter [/JPXDecode]",
      "x");
  // A filter given as an array yields the empty string, even when the array holds a single name.
  EXPECT_EQ(pdf_engine::ImageSingleName(ImageOf(object), "Filter"), "");
  EXPECT_TRUE(pdf_engine::ImageMaskInSeparateStep(ImageOf(object)));
}

// One row of three pixels: the colour space and depth entries, the hex data, and the bitmap format
// and colours expected from them.
struct GreyCase {
  const char* dict;
  const char* data;
  int format;
  std::vector<uint32_t> pixels;
};

// The format follows the sample depth, and GetPixel resolves palette entries to colours. With
// /Decode [1 0] the sample 0x80 turns into 255 - 128 = 0x7F. The 1-bit byte a0 starts with bits 1
// 0 1: white, black, white. The 2-bit byte 10 splits into 00 01 00, so the indexes are 0, 1, 0 and
// the colours red, green, red; as there is no 2-bit format here, it widens to 8 bits.
TEST_F(PdfImageTest, GreyAndIndexedImagesKeepAPalette) {
  const std::vector<GreyCase> cases = {
      {"/ColorSpace /DeviceGray /BitsPerComponent 8", "00 80 ff>",
       pdf_engine::kBitmap8, {0xFF000000, 0xFF808080, 0xFFFFFFFF}},
      {"/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", "00 80 ff>",
       pdf_engine::kBitmap8, {0xFFFFFFFF, 0xFF7F7F7F, 0xFF000000}},
      {"/ColorSpace /DeviceGray /BitsPerComponent 1", "a0>",
       pdf_engine::kBitmap1, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}},
      {"/ColorSpace [/Indexed /DeviceRGB 1 <ff000000ff00>] /BitsPerComponent 2",
       "10>", pdf_engine::kBitmap8, {0xFFFF0000, 0xFF00FF00, 0xFFFF0000}},
  };
  for (const GreyCase& c : cases) {
    const PageObject& object = PaintImage(
        std::string("/Width 3 /Height 1 /Filter /ASCIIHexDecode ") + c.dict, c.data);
    DecodedImage decoded;
    ASSERT_TRUE(pdf_engine::DecodeImage(ImageOf(object), &decoded, true)) << c.dict;
    EXPECT_EQ(decoded.bitmap->format(), c.format) << c.dict;
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(decoded.bitmap->GetPixel(x, 0), c.pixels[x]) << c.dict << " " << x;
  }
}

// Unlike 8-bit grey, 16-bit grey comes out as RGB, without a palette. Each sample shrinks to one
// byte: 8000 in the blue channel becomes 0x80.
TEST_F(PdfImageTest, SixteenBitAndCmykSamplesBecomeRgb) {
  struct Case {
    const char* dict;
    const char* data;
    uint32_t first, second;
  };
  const std::vector<Case> cases = {
      {"/ColorSpace /DeviceRGB /BitsPerComponent 16", "ffff00000000 000000008000>", 0xFFFF0000, 0xFF000080},
      {"/ColorSpace /DeviceGray /BitsPerComponent 16", "0000 ffff>", 0xFF000000, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    const PageObject& object =
        PaintImage(std::string("/Width 2 /Height 1 /Filter /ASCIIHexDecode ") + c.dict, c.data);
    DecodedImage decoded;
    ASSERT_TRUE(pdf_engine::DecodeImage(ImageOf(object), &decoded, true)) << c.dict;
    EXPECT_EQ(decoded.bitmap->format(), pdf_engine::kBitmapRgb) << c.dict;
    EXPECT_EQ(decoded.bitmap->GetPixel(0, 0), c.first) << c.dict;
    EXPECT_EQ(decoded.bitmap->GetPixel(1, 0), c.second) << c.dict;
  }
  // CMYK goes through poppler's own conversion, as its renderer does: full
  // black ink gives a dark grey, no ink white.
  const PageObject& cmyk = PaintImage(
      "/Width 2 /Height 1 /Filter /ASCIIHexDecode /ColorSpace /DeviceCMYK /BitsPerComponent 8",
      "00000000 000000ff>");
  DecodedImage decoded;
  ASSERT_TRUE(pdf_engine::DecodeImage(ImageOf(cmyk), &decoded, true));
  EXPECT_EQ(decoded.bitmap->format(), pdf_engine::kBitmapRgb);
  EXPECT_EQ(decoded.bitmap->GetPixel(0, 0), 0xFFFFFFFFu);
  const uint32_t black = decoded.bitmap->GetPixel(1, 0);
  // Each channel is only held below 0x40, because the exact shade is up to poppler's conversion.
  for (int shift : {0, 8, 16}) EXPECT_LT((black >> shift) & 0xFF, 0x40u);
}

// The dictionary gives neither /ColorSpace nor /BitsPerComponent, so both have to come from the
// codestream.
TEST_F(PdfImageTest, JpxTakesItsColourSpaceFromItsData) {
  const std::string jpx = pdf_test::JpxOf(3, 2, 200, 40, 10);
  // When opj_compress fails the string is empty, and the test stops here as failed instead of
  // decoding nothing.
  ASSERT_FALSE(jpx.empty());
  const PageObject& object = PaintImage("/Width 3 /Height 2 /Filter /JPXDecode", jpx);
  EXPECT_TRUE(pdf_engine::ImageMaskInSeparateStep(ImageOf(object)));
  DecodedImage decoded;
  ASSERT_TRUE(pdf_engine::DecodeImageWithMask(ImageOf(object), &decoded));
  EXPECT_EQ(decoded.bitmap->format(), pdf_engine::kBitmapRgb);
  EXPECT_EQ(decoded.bitmap->width(), 3);
  // 200, 40, 10 is C8 28 0A in hex. An exact match is possible since opj_compress codes losslessly
  // when no rate is asked for. The last pixel of the last row also shows that both dimensions were
  // honoured.
  EXPECT_EQ(decoded.bitmap->GetPixel(2, 1), 0xFFC8280Au);
  std::string raw;
  ASSERT_TRUE(pdf_engine::ReadImageRawBytes(ImageOf(object), &raw));
  EXPECT_EQ(raw, jpx);
}

// /Im and /Pal are named only in the resources of the form, object 5; the page itself knows just
// /Fm. Looking the palette up in the page's resources would leave the image without a colour
// space.
TEST_F(PdfImageTest, ImagesInFormsUseTheFormsResources) {
  OnePage page;
  page.resources = "<< /XObject << /Fm 5 0 R >> >>";
  page.extra = {
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 10 10] "
                   "/Resources << /XObject << /Im 6 0 R >> /ColorSpace << /Pal [/Indexed /DeviceRGB 1 <00ff00ff0000>] >> >>",
                   "10 0 0 10 0 0 cm /Im Do"),
      StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /Pal "
                   "/BitsPerComponent 8 /Filter /ASCIIHexDecode",
                   "0100>"),
  };
  page.content = "/Fm Do";
  const pdf_engine::Page& opened = Open(page);
  ASSERT_EQ(opened.objects.size(), 1u);
  ASSERT_TRUE(opened.objects[0]->form);
  ASSERT_EQ(opened.objects[0]->form->objects.size(), 1u);
  const PageObject& inner = *opened.objects[0]->form->objects[0];
  DecodedImage decoded;
  ASSERT_TRUE(pdf_engine::DecodeImageWithMask(ImageOf(inner), &decoded));
  // The indexes are 01 then 00, so the second palette entry, red, comes before the first, green.
  EXPECT_EQ(decoded.bitmap->GetPixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(decoded.bitmap->GetPixel(1, 0), 0xFF00FF00u);
}

// A set bit in the bitmap means paint, while a stencil paints where its sample is 0, so decoding
// flips the bits: 0f becomes 0xF0 and f0 becomes 0x0F. The colour is not in the bitmap; it is the
// fill colour of the page object, here set by the rg ahead of the image.
TEST_F(PdfImageTest, StencilIsAOneBitMaskInTheFillColour) {
  const PageObject& object = PaintImage(
      "/Width 8 /Height 2 /ImageMask true /Filter /ASCIIHexDecode", "0f f0>", {},
      "1 0 0 rg");
  EXPECT_TRUE(pdf_engine::ImageIsStencil(ImageOf(object)));
  EXPECT_EQ(pdf_engine::ImageFillColor(object), 0xFF0000u);
  DecodedImage decoded;
  ASSERT_TRUE(pdf_engine::DecodeImage(ImageOf(object), &decoded, true));
  EXPECT_EQ(decoded.bitmap->format(), pdf_engine::kBitmapMask1);
  // sample 0 paints
  EXPECT_EQ(decoded.bitmap->row(0)[0], 0xF0);
  EXPECT_EQ(decoded.bitmap->row(1)[0], 0x0F);

  const PageObject& inverted = PaintImage(
      "/Width 8 /Height 1 /ImageMask true /Decode [1 0] /Filter /ASCIIHexDecode",
      "0f>");
  ASSERT_TRUE(pdf_engine::DecodeImage(ImageOf(inverted), &decoded, true));
  // /Decode [1 0] makes sample 1 the painting one, so the bits already fit the bitmap's meaning
  // and 0f stays 0x0F.
  EXPECT_EQ(decoded.bitmap->row(0)[0], 0x0F);
}

// Covers both kinds of mask stream: /SMask gives 8-bit alpha, /Mask with a stencil gives one bit
// per sample.
TEST_F(PdfImageTest, SoftMaskWithMatteAndStencilMask) {
  const PageObject& soft = PaintImage(
      "/Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode /SMask 6 0 R",
      "ff0000 00ff00>",
      {StreamObject("/Type /XObject /Subtype /Image /Width 2 /Height 1 "
                    "/ColorSpace /DeviceGray /BitsPerComponent 8 "
                    "/Matte [1 1 0] /Filter /ASCIIHexDecode",
                    "80 00>")});
  DecodedImage decoded;
  ASSERT_TRUE(pdf_engine::DecodeImage(ImageOf(soft), &decoded, true));
  ASSERT_TRUE(decoded.mask);
  EXPECT_EQ(decoded.mask->format(), pdf_engine::kBitmapMask8);
  EXPECT_EQ(decoded.mask->row(0)[0], 0x80);
  EXPECT_EQ(decoded.mask->row(0)[1], 0);
  // The matte components 1 1 0 scale to FF, FF, 00 and are packed as RGB.
  EXPECT_EQ(decoded.matte, 0xFFFF00);

  // the separate step loads the same mask
  DecodedImage apart;
  // With false as the last argument the picture is decoded alone; DecodeImageMask then adds the
  // mask to the same DecodedImage.
  ASSERT_TRUE(pdf_engine::DecodeImage(ImageOf(soft), &apart, false));
  EXPECT_FALSE(apart.mask);
  ASSERT_TRUE(pdf_engine::DecodeImageMask(ImageOf(soft), &apart));
  ASSERT_TRUE(apart.mask);
  EXPECT_EQ(apart.mask->row(0)[0], 0x80);

  const PageObject& hard = PaintImage(
      "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode /Mask 6 0 R",
      "00 ff>",
      {StreamObject("/Type /XObject /Subtype /Image /Width 8 /Height 1 "
                    "/ImageMask true /Filter /ASCIIHexDecode",
                    "0f>")});
  ASSERT_TRUE(pdf_engine::DecodeImage(ImageOf(hard), &decoded, true));
  ASSERT_TRUE(decoded.mask);
  EXPECT_EQ(decoded.mask->format(), pdf_engine::kBitmapMask1);
  // The mask keeps its own width of 8 although the picture is 2 wide; nothing is resampled to
  // match.
  EXPECT_EQ(decoded.mask->width(), 8);
  // As with a stencil, sample 0 lets the picture through, so 0f turns into 0xF0.
  EXPECT_EQ(decoded.mask->row(0)[0], 0xF0);
  // decoded still held the matte of the soft mask, so this also shows that a new decode resets it.
  EXPECT_EQ(decoded.matte, -1);
}

// A pixel is left out only when all its components lie in their ranges: red 250 to 255, green and
// blue 0 to 10. ff0000 and fe0505 (254, 5, 5) do, 00ff00 does not, which gives the mask bits 0 0
// 1.
TEST_F(PdfImageTest, ColourKeyMaskLeavesKeyedPixelsOut) {
  const PageObject& object = PaintImage(
      "/Width 3 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode /Mask [250 255 0 10 0 10]",
      "ff0000 fe0505 00ff00>");
  DecodedImage decoded;
  ASSERT_TRUE(pdf_engine::DecodeImage(ImageOf(object), &decoded, true));
  ASSERT_TRUE(decoded.mask);
  EXPECT_EQ(decoded.mask->format(), pdf_engine::kBitmapMask1);
  // Three pixels use the top three bits, 0xE0; the other five are padding and are not compared.
  EXPECT_EQ(decoded.mask->row(0)[0] & 0xE0, 0x20);
}

// The short inline names are reported in full: /F /AHx as Filter ASCIIHexDecode, /CS /RGB as
// ColorSpace DeviceRGB. An inline image is no object of its own, hence the stream number 0.
TEST_F(PdfImageTest, InlineImagesDecodeFromTheirOwnDictionary) {
  const pdf_engine::ObjectList& objects = Objects(
      "q 10 0 0 10 0 0 cm BI /W 2 /H 1 /CS /RGB /BPC 8 /F /AHx ID "
      "0000ff ffffff> EI Q");
  ASSERT_EQ(objects.size(), 1u);
  const Image& image = ImageOf(*objects[0]);
  EXPECT_EQ(pdf_engine::ImageStreamNumber(image), 0);
  EXPECT_EQ(pdf_engine::ImageSingleName(image, "Filter"), "ASCIIHexDecode");
  EXPECT_EQ(pdf_engine::ImageSingleName(image, "ColorSpace"), "DeviceRGB");
  std::string raw;
  ASSERT_TRUE(pdf_engine::ReadImageRawBytes(image, &raw));
  // The data starts after the single space behind ID and ends before the one in front of EI.
  EXPECT_EQ(raw, "0000ff ffffff>");
  DecodedImage decoded;
  ASSERT_TRUE(pdf_engine::DecodeImage(image, &decoded, true));
  EXPECT_EQ(decoded.bitmap->GetPixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(decoded.bitmap->GetPixel(1, 0), 0xFFFFFFFFu);
}

// 20000 x 10000 is 200 million pixels, refused by size, and the bitmap stays null. The other two
// refusals come from a colour space name that is defined nowhere and from a missing width and
// height.
TEST_F(PdfImageTest, HugeOrBrokenImagesAreRefusedWithATrace) {
  const PageObject& huge = PaintImage(
      "/Width 20000 /Height 10000 /ColorSpace /DeviceGray /BitsPerComponent 8",
      "");
  DecodedImage decoded;
  EXPECT_FALSE(pdf_engine::DecodeImage(ImageOf(huge), &decoded, true));
  EXPECT_FALSE(decoded.bitmap);
  EXPECT_TRUE(TraceHas("too large"));

  const PageObject& no_space = PaintImage(
      "/Width 2 /Height 1 /ColorSpace /Nowhere /BitsPerComponent 8", "ab");
  EXPECT_FALSE(pdf_engine::DecodeImage(ImageOf(no_space), &decoded, true));

  const PageObject& no_size = PaintImage("/ColorSpace /DeviceGray", "ab");
  EXPECT_FALSE(pdf_engine::DecodeImage(ImageOf(no_size), &decoded, true));

  // short data: the missing rows stay, nothing is read past the end
  const PageObject& short_data = PaintImage(
      "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
      "/Filter /ASCIIHexDecode",
      "11>");
  ASSERT_TRUE(pdf_engine::DecodeImage(ImageOf(short_data), &decoded, true));
  // One of four samples is present, and only that one is compared; the values of the others are
  // left open.
  EXPECT_EQ(decoded.bitmap->GetPixel(0, 0), 0xFF111111u);
}

}  // namespace

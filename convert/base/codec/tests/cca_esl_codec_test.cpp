/*
 * Checks the decoder for seals, which are DER structures that carry a picture in another image
 * format. A Python script has openssl build the seals, and code 9 asks for this decoder. The first
 * test follows an embedded PNG through GetBitmap and the accessors, and the second covers input
 * that must be refused. The last calls the hex and colour helpers on a decoder that has no stream.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/codec/cca_esl_codec.h"
#include "codec_test_util.h"

using codec_test::ReadFile;

namespace {

// Seals written as text and turned into DER by `openssl asn1parse
// -genconf`: one wrapping a PNG, one wrapping bytes of no image type, one
// wrapping the first seal, and a DER structure that is no seal.
const char kFixtures[] = R"(
import random, subprocess, sys
from PIL import Image
d = sys.argv[1]
random.seed(7)
im = Image.new("RGB", (20, 16))
im.putdata([(random.randrange(256), random.randrange(256), random.randrange(256)) for _ in range(320)])
im.save(d + "/picture.png")

def seal(name, picture, kind):
    conf = """asn1=SEQUENCE:seal
[seal]
info=SEQUENCE:info
sign=SEQUENCE:sign
[info]
header=SEQUENCE:header
esid=IA5STRING:ES0001
property=SEQUENCE:property
picture=SEQUENCE:picture
[header]
id=IA5STRING:ES
version=INTEGER:4
vid=IA5STRING:vendor
[property]
type=INTEGER:1
name=UTF8String:Counter seal
certs=SEQUENCE:certs
created=UTCTIME:260101000000Z
start=UTCTIME:260101000000Z
end=UTCTIME:300101000000Z
[certs]
c1=FORMAT:HEX,OCTETSTRING:0102
[picture]
type=IA5STRING:%s
data=FORMAT:HEX,OCTETSTRING:%s
width=INTEGER:40
height=INTEGER:30
[sign]
cert=FORMAT:HEX,OCTETSTRING:00
alg=OID:1.2.156.10197.1.501
sig=FORMAT:HEX,BITSTRING:00
""" % (kind, picture.hex())
    open(d + "/" + name + ".cnf", "w").write(conf)
    subprocess.run(["openssl", "asn1parse", "-genconf", d + "/" + name + ".cnf", "-out", d + "/" + name],
                   check=True, stdout=subprocess.DEVNULL)

seal("png.seal", open(d + "/picture.png", "rb").read(), "png")
seal("unknown.seal", b"these bytes are no picture of any kind" * 10, "png")
seal("nested.seal", open(d + "/png.seal", "rb").read(), "ofd")
open(d + "/other.cnf", "w").write("asn1=SEQUENCE:s\n[s]\na=INTEGER:1\nb=OCTETSTRING:" + "x" * 300 + "\n")
subprocess.run(["openssl", "asn1parse", "-genconf", d + "/other.cnf", "-out", d + "/other.der"],
               check=True, stdout=subprocess.DEVNULL)
print("ok")
)";

using EslCodec = codec_test::FixtureTest<kFixtures>;

TEST_F(EslCodec, PictureOfTheSeal) {
  auto png = Decode(ReadFile(Path("picture.png")));
  ASSERT_NE(nullptr, png);
  Loaded l = Load(ReadFile(Path("png.seal")), 9);
  ASSERT_EQ(1, l.loaded);
  // The size is 0 until GetBitmap runs; then it is the 40 x 30 stated in the seal, while the
  // bitmap has the PNG's own 20 x 16. Pixel loops must therefore take their bounds from the
  // bitmap, not from the decoder.
  EXPECT_EQ(0, l.decoder->GetWidth());
  std::unique_ptr<CCA_Dib> dib(l.decoder->GetBitmap());
  ASSERT_NE(nullptr, dib);
  EXPECT_EQ(40, l.decoder->GetWidth());
  EXPECT_EQ(30, l.decoder->GetHeight());
  ASSERT_EQ(20, dib->GetWidth());
  ASSERT_EQ(16, dib->GetHeight());
  // The picture is random noise, so a shifted, flipped or channel-swapped copy would not match.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(png->GetPixel(x, y), dib->GetPixel(x, y));
  // The picture accessors are not part of ICA_ImageDecoder, hence the cast to the concrete class
  // that code 9 yields.
  auto* seal = static_cast<CCA_EslDeCoder*>(l.decoder.get());
  EXPECT_STREQ("png", seal->GetPictureType());
  // A PNG contains zero bytes, so the data has to be taken with its length and not as a C string.
  EXPECT_EQ(ReadFile(Path("picture.png")),
            std::string(reinterpret_cast<const char*>(seal->GetPictureData()), seal->GetPictureSize()));
  EXPECT_NE(nullptr, std::unique_ptr<CCA_Dib>(Decode(ReadFile(Path("png.seal")))));  // sniffed
}

TEST_F(EslCodec, RefusedSeals) {
  // unknown.seal claims to hold a png, but the label does not help when the bytes match no format.
  // nested.seal holds a seal within a seal, which is refused and not followed. other.der is
  // well-formed DER of the wrong shape, and picture.png is an image without a seal around it.
  for (const char* file : {"unknown.seal", "nested.seal", "other.der", "picture.png"})
    EXPECT_EQ(nullptr, Decode(ReadFile(Path(file)), 9)) << file;
  std::string cut = ReadFile(Path("png.seal"));
  // The outer length now promises more bytes than the stream has.
  EXPECT_EQ(nullptr, Decode(cut.substr(0, cut.size() / 2), 9));
  // Deeply nested constructed values stop at the stack limit.
  std::string deep;
  // Each pair opens a SEQUENCE of indefinite length inside the one before, and none is closed:
  // 100000 levels in 200000 bytes. A parser that recursed without a bound would run out of call
  // stack.
  for (int i = 0; i < 100000; ++i) deep += "\x30\x80";
  EXPECT_EQ(nullptr, Decode(deep, 9));
}

TEST_F(EslCodec, Helpers) {
  CCA_EslDeCoder seal;
  struct Case {
    char c;
    // 0xFFFF marks a character that is no hex digit; it lies outside the digit values 0 to 15.
    int value;
  } digits[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', 0xFFFF}, {' ', 0xFFFF}};
  for (const Case& c : digits) EXPECT_EQ(c.value, seal.HexDigit(c.c)) << c.c;
  EXPECT_EQ(0x1A2b, seal.HexNumber("1A2b", 4));
  // One bad digit makes the whole number 0, not the 1 read so far, so the result alone does not
  // tell bad input from a real zero.
  EXPECT_EQ(0, seal.HexNumber("1x", 2));
  EXPECT_EQ(0, seal.HexNumber("", 0));
  EXPECT_EQ(1, seal.Ready());

  std::unique_ptr<CCA_Dib> mono(new CCA_Dib());
  ASSERT_TRUE(mono->Create(3, 1, CA_DIB_INDEX1));
  mono->SetPixel(1, 0, 0xFFFFFFFF);
  // Ownership depends on the input. A 1-bit bitmap yields a new one for the caller to free, with
  // white turned into the given colour and black kept. An RGB bitmap comes back as the same
  // pointer, so putting that result into a second unique_ptr would free it twice. A mask gives
  // null.
  std::unique_ptr<CCA_Dib> red(seal.Recolour(mono.get(), 0xFFFF0000));
  ASSERT_NE(nullptr, red);
  EXPECT_EQ(7, red->GetFormat());
  EXPECT_EQ(0xFF000000u, red->GetPixel(0, 0));
  EXPECT_EQ(0xFFFF0000u, red->GetPixel(1, 0));
  std::unique_ptr<CCA_Dib> colour(new CCA_Dib());
  ASSERT_TRUE(colour->Create(2, 1, CA_DIB_RGB));
  EXPECT_EQ(colour.get(), seal.Recolour(colour.get(), 0xFFFF0000));
  std::unique_ptr<CCA_Dib> mask(new CCA_Dib());
  ASSERT_TRUE(mask->Create(2, 1, CA_DIB_MASK1));
  EXPECT_EQ(nullptr, seal.Recolour(mask.get(), 0xFFFF0000));

  std::unique_ptr<CCA_Dib> argb(new CCA_Dib());
  ASSERT_TRUE(argb->Create(2, 1, CA_DIB_ARGB));
  argb->SetPixel(0, 0, 0x00FFFFFF);
  argb->SetPixel(1, 0, 0xFF102030);
  // This one changes the bitmap in place and returns its argument. White with zero alpha ends as
  // 0, and 0xFF102030 becomes the given blue.
  EXPECT_EQ(argb.get(), seal.RecolourNonWhite(argb.get(), 0xFF0000FF));
  EXPECT_EQ(0u, argb->GetPixel(0, 0));
  EXPECT_EQ(0xFF0000FFu, argb->GetPixel(1, 0));
}

}  // namespace

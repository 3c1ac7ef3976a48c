/*
 * Checks that the flate encoder and decoder agree, and that the decoder refuses bad, mis-sized or
 * oversized streams. Deflate and Inflate wrap the call order: append the input, run once, copy the
 * bytes out, with the output limit set before decoding. The ratio test feeds Inflate a stream
 * built piecewise with zlib instead of the encoder.
 */
#include "base/cca_flate_decoder.h"
#include "base/cca_flate_encoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

namespace {

std::string Deflate(const std::string& text) {
  CCA_FlateEncoder enc;
  enc.AppendInput(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  CCA_ByteArray out;
  EXPECT_TRUE(enc.Encode(out));
  return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// An expected size of 0 promises nothing about the length. Output is copied even when decoding
// fails, so callers can check that a refused stream left nothing behind.
bool Inflate(const std::string& data, int expected, std::string* out, int max = INT32_MAX) {
  CCA_FlateDecoder dec;
  dec.SetMaxOutput(max);
  dec.AppendInput(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()));
  CCA_ByteArray bytes;
  bool ok = dec.Decode(bytes, expected);
  *out = std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
  return ok;
}

TEST(CCA_Flate, RoundTrip) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "<ofd:Page ID=\"" + std::to_string(i) + "\"/>";
  std::string packed = Deflate(text);
  EXPECT_LT(packed.size(), text.size() / 4);
  std::string out;
  ASSERT_TRUE(Inflate(packed, 0, &out));
  EXPECT_EQ(text, out);
  ASSERT_TRUE(Inflate(packed, static_cast<int>(text.size()), &out));
  EXPECT_EQ(text, out);
}

TEST(CCA_Flate, ExpectedSizeMustMatchExactly) {
  // The text is 17 bytes, 5 + 1 + 5 + 1 + 5, so 16 and 18 each miss by one.
  std::string packed = Deflate("hello hello hello");
  std::string out;
  EXPECT_FALSE(Inflate(packed, 16, &out)) << "more data than promised";
  EXPECT_FALSE(Inflate(packed, 18, &out)) << "less data than promised";
  EXPECT_TRUE(Inflate(packed, 17, &out));
}

TEST(CCA_Flate, OutputStopsAtTheLimit) {
  std::string zeros(4 << 20, '\0');
  std::string bomb = Deflate(zeros);
  std::string out;
  EXPECT_FALSE(Inflate(bomb, 0, &out, 1 << 20));
  EXPECT_TRUE(out.empty());
  EXPECT_TRUE(Inflate(bomb, 0, &out, 4 << 20));
  EXPECT_EQ(zeros.size(), out.size());
}

// Raw deflate of `megabytes` MiB of zeros, made a piece at a time.
std::string DeflatedZeros(int megabytes) {
  z_stream z{};
  // Negative window bits ask zlib for raw deflate, without header or checksum.
  EXPECT_EQ(Z_OK, deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY));
  std::string zeros(1 << 20, '\0'), out;
  char buffer[1 << 16];
  for (int i = 0; i < megabytes; ++i) {
    z.next_in = reinterpret_cast<Bytef*>(&zeros[0]);
    z.avail_in = static_cast<uInt>(zeros.size());
    const int flush = i + 1 == megabytes ? Z_FINISH : Z_NO_FLUSH;
    // A full buffer may mean that more output is waiting, so deflate runs again until it leaves
    // room.
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  return out;
}

// A bomb a thousand times its size: refused once past the free allowance,
// with or without a promised size, though the promise is within the cap.
TEST(CCA_Flate, ABombIsRefusedByItsRatio) {
  std::string bomb = DeflatedZeros(200);
  // With 128 times the packed size below 64 MiB, the fixed allowance decides, and 200 MiB is past
  // it. Likewise 1000 bytes would earn just 128,000, so AllowedOutput gives 64 MiB, while 1 MiB of
  // input earns 128 MiB.
  ASSERT_LT(int64_t(bomb.size()) * 128, int64_t(64) << 20);
  std::string out;
  EXPECT_FALSE(Inflate(bomb, 0, &out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(Inflate(bomb, 200 << 20, &out));
  EXPECT_EQ(int64_t(64) << 20, CCA_FlateDecoder::AllowedOutput(1000));
  EXPECT_EQ(int64_t(128) << 20, CCA_FlateDecoder::AllowedOutput(1 << 20));
}

TEST(CCA_Flate, BadInputAndNothingToDo) {
  std::string out;
  EXPECT_FALSE(Inflate("not deflate at all", 0, &out));
  EXPECT_FALSE(Inflate("", 0, &out));
  CCA_FlateEncoder enc;
  CCA_ByteArray bytes;
  EXPECT_FALSE(enc.Encode(bytes));
  // The empty stream: one final empty block.
  EXPECT_TRUE(Inflate(std::string("\x03\x00", 2), 0, &out));
  EXPECT_TRUE(out.empty());
  // Zero bytes of output do not exceed a limit of zero.
  EXPECT_TRUE(Inflate(std::string("\x03\x00", 2), 0, &out, 0));
}

}  // namespace

// Shared set-up of the codec tests: a converter context per test, decode
// and encode through memory streams, and the outside tools (Pillow,
// tiffset, tiffinfo) that make fixtures and read our output back.
#pragma once

#include <ck_test/test_env.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "base/ca_stream.h"
#include "base/cca_codec_module.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/codec/ca_image_codec.h"
#include "base/codec/ica_image_decoder.h"
#include "base/codec/ica_image_encoder.h"

namespace codec_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a shell command; its standard output, and its exit status in *status.
inline std::string Run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  int rc = pclose(pipe);
  if (status) *status = rc;
  return out;
}

// Runs a Python program with Pillow available (the system's interpreter,
// where python3-pil is installed); argv[1] is `dir`.
inline std::string Python(const std::string& dir, const std::string& program, int* status = nullptr) {
  const std::string script = dir + "/script.py";
  WriteFile(script, program);
  return Run("/usr/bin/python3 " + script + " " + dir + " 2>&1", status);
}

// A converter context for the test's life, and a scratch folder.
class CodecTest : public testing::Test {
 protected:
  void SetUp() override {
    CCA_Context::Create();
    dir_ = ck_test::MakeTempDir("codec");
  }
  void TearDown() override { CCA_Context::Destroy(); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  static CCA_CodecModule* Module() { return CCA_Context::Get()->GetCodecModule(); }

  // Decodes bytes through CA_DecodeImage (type 0: sniffed).
  static std::unique_ptr<CCA_Dib> Decode(const std::string& bytes, int type = 0) {
    std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(
        reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), false));
    return std::unique_ptr<CCA_Dib>(CA_DecodeImage(reader.get(), type));
  }

  // A decoder over its own copy of the bytes, LoadStream already called.
  struct Loaded {
    std::unique_ptr<std::string> bytes;
    std::unique_ptr<ICA_StreamReader> reader;
    std::unique_ptr<ICA_ImageDecoder> decoder;
    int loaded = 0;
  };
  static Loaded Load(const std::string& bytes, int type) {
    Loaded l;
    l.bytes.reset(new std::string(bytes));
    l.reader.reset(CA_CreateMemoryStreamReader(reinterpret_cast<const uint8_t*>(l.bytes->data()),
                                               static_cast<int>(l.bytes->size()), false));
    l.decoder.reset(Module()->CreateImageDecoder(type));
    if (l.decoder) l.loaded = l.decoder->LoadStream(l.reader.get(), 1);
    return l;
  }

  // Encodes with the factory's encoder; *ok receives its result.
  static std::string Encode(int type, CCA_Dib* dib, int* ok = nullptr) {
    std::unique_ptr<ICA_ImageEncoder> encoder(Module()->CreateImageEncoder(type));
    std::unique_ptr<ICA_StreamWriter> writer(CA_CreateMemoryStreamWriter());
    int result = encoder ? encoder->Encode(dib, writer.get()) : 0;
    if (ok) *ok = result;
    if (!result) return {};
    return std::string(reinterpret_cast<const char*>(writer->GetBuffer()), writer->GetSize());
  }

  std::string dir_;
};

// A CodecTest whose fixtures a Python program makes first; the program
// prints "ok" when it is done.
template <const char* kProgram>
class FixtureTest : public CodecTest {
 protected:
  void SetUp() override {
    CodecTest::SetUp();
    ASSERT_EQ("ok\n", Python(dir_, kProgram));
  }
};

// The largest difference of the four bytes of two colours.
inline int Near(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d < 0) d = -d;
    if (d > worst) worst = d;
  }
  return worst;
}

}  // namespace codec_test

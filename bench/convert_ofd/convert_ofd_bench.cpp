// Saving a package of 100 one-megabyte entries after adding one small
// file, beside the same work done with minizip: every entry copied raw
// (without inflating or deflating) into a new zip, plus the small file.
// Aim: ours / bare within 1.3, as unchanged entries are copied, never
// deflated again.
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>
#include <ck_bench/zip_raw_copy.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/ca_charset.h"
#include "base/ca_stream.h"
#include "base/cca_context.h"
#include "ofd/cofd_package.h"

namespace {

using ck_bench::Compare;

constexpr int kEntries = 100, kEntrySize = 1 << 20;
const char kSmall[] = "<ofd:Page xmlns:ofd=\"http://www.ofdspec.org/2016\"/>";

std::u16string Wide(const std::string& path) {
  CCA_WString w = CA_UTF8ToWide(path.c_str());
  return std::u16string(w.GetCStr(), static_cast<size_t>(w.GetLength()));
}

// The package: OFD.xml, an empty document and 100 entries of text-like
// bytes (they deflate to about a third).
const std::string& SourcePackage() {
  static const std::string path = [] {
    const std::string p = ck_bench::ScratchPath("source.ofd");
    COFD_Package package;
    package.Create();
    package.AddDocBody();
    std::mt19937 random(7);
    std::vector<uint8_t> bytes(kEntrySize);
    for (int i = 0; i < kEntries; ++i) {
      for (auto& b : bytes) b = static_cast<uint8_t>('a' + random() % 12);
      std::unique_ptr<ICA_StreamReader> r(CA_CreateMemoryStreamReader(bytes.data(), kEntrySize, false));
      package.WriteFile(("Doc_0/Res/data_" + std::to_string(i) + ".bin").c_str(), r.get());
    }
    package.SaveAs(Wide(p).c_str());
    return p;
  }();
  return path;
}

bool OursAddAndSave(const std::string& path) {
  COFD_Package package;
  if (package.LoadFile(Wide(path).c_str(), nullptr, 0) != OFD_OK) return false;
  std::unique_ptr<ICA_StreamReader> r(
      CA_CreateMemoryStreamReader(reinterpret_cast<const uint8_t*>(kSmall), sizeof kSmall - 1, false));
  package.WriteFile("Doc_0/Pages/Page_0/Content.xml", r.get());
  return package.Save() == 1;
}

bool BareRawCopy(const std::string& from, const std::string& to) {
  unzFile in = unzOpen(from.c_str());
  zipFile out = zipOpen(to.c_str(), APPEND_STATUS_CREATE);
  bool ok = ck_bench::CopyZipEntriesRaw(in, out);
  zip_fileinfo zi = {};
  ok = ok && zipOpenNewFileInZip(out, "Doc_0/Pages/Page_0/Content.xml", &zi, nullptr, 0, nullptr, 0, nullptr,
                                 Z_DEFLATED, Z_DEFAULT_COMPRESSION) == ZIP_OK &&
       zipWriteInFileInZip(out, kSmall, sizeof kSmall - 1) == ZIP_OK && zipCloseFileInZip(out) == ZIP_OK;
  if (in) unzClose(in);
  if (out) zipClose(out, nullptr);
  return ok;
}

void BM_AddOneFileAndSave(benchmark::State& state) {
  const std::string source = SourcePackage();
  const std::string copy = ck_bench::ScratchPath("minizip.zip");
  Compare(
      state, [&] { if (!OursAddAndSave(source)) state.SkipWithError("save"); },
      [&] { if (!BareRawCopy(source, copy)) state.SkipWithError("minizip"); }, "minizip_ms");
}

BENCHMARK(BM_AddOneFileAndSave)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  CCA_Context::Create();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CCA_Context::Destroy();
  return 0;
}

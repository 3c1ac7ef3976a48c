// PdftoOfd converting the libtasn1 manual (36 pages of text in embedded
// Type 1 fonts), beside `pdftocairo -svg` converting the same file to
// vectors in the same run. Aims: time ours / pdftocairo <= 1.0; the OFD's
// size over the PDF's <= 1.5 (counter size_ratio).
#include <benchmark/benchmark.h>
#include <ck_bench/scratch_main.h>
#include <ck_bench/side_by_side.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

extern char** environ;

namespace {

using PdftoOfdFn = bool (*)(const char*, const char*);

constexpr char kManual[] = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";

PdftoOfdFn PdftoOfd() {
  static PdftoOfdFn fn = [] {
    void* library = dlopen("libPemdarConvert.so", RTLD_NOW);
    return library ? reinterpret_cast<PdftoOfdFn>(dlsym(library, "PdftoOfd")) : nullptr;
  }();
  return fn;
}

// Runs pdftocairo without a shell; true on exit status 0.
bool Pdftocairo(const std::string& pdf, const std::string& svg) {
  const char* argv[] = {"pdftocairo", "-svg", pdf.c_str(), svg.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "pdftocairo", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_PdftoOfdManual(benchmark::State& state) {
  if (!PdftoOfd()) {
    state.SkipWithError("libPemdarConvert.so");
    return;
  }
  if (!std::filesystem::exists(kManual)) {
    state.SkipWithError("libtasn1-doc not installed");
    return;
  }
  const std::string ofd = ck_bench::ScratchPath("manual.ofd");
  const std::string svg = ck_bench::ScratchPath("manual.svg");
  ck_bench::Compare(
      state,
      [&] {
        std::filesystem::remove(ofd);
        if (!PdftoOfd()(kManual, ofd.c_str())) state.SkipWithError("PdftoOfd");
      },
      [&] {
        if (!Pdftocairo(kManual, svg)) state.SkipWithError("pdftocairo");
      },
      "pdftocairo_ms");
  std::error_code error;
  const double pdfSize = static_cast<double>(std::filesystem::file_size(kManual, error));
  const double ofdSize = static_cast<double>(std::filesystem::file_size(ofd, error));
  if (pdfSize > 0) state.counters["size_ratio"] = ofdSize / pdfSize;
}

BENCHMARK(BM_PdftoOfdManual)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return ck_bench::RunInScratch(argc, argv); }

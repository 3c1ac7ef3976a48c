// Ten pages from SANE's test backend (feeder, colour, 300 dpi) through the
// scanner library's exports, once by memory and once by native transfer,
// each beside `scanimage --batch-count 10` scanning the same pages. The
// counters give both times and the ratio ours / scanimage (aim: within 1.25).
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using ck_bench::Compare;
using ck_bench::ScratchPath;

// Loads the scanner library at run time and times a full scan session through it against the
// scanimage command. A run first sets up the SANE environment, then loads the library, then hands
// both scans to the comparison, each with a folder of its own. Both sides read the same
// configuration: the library from this process's environment, scanimage from the copy it inherits.
// At the end the files left by the library's last scan are counted, so a short scan is reported as
// an error.
struct ScannerLib {
  bool (*InitScanner)(const char*) = nullptr;
  int32_t (*OpenScanner)(const char*, int32_t) = nullptr;
  int32_t (*SetPicResolution)(int32_t) = nullptr;
  int32_t (*SetPicFormat)(int32_t) = nullptr;
  int32_t (*SetPicColorMode)(int32_t) = nullptr;
  int32_t (*SetScanSide)(int32_t) = nullptr;
  void (*StartScan)(const char*) = nullptr;
  void (*EndScannSession)() = nullptr;
  bool ok = false;

  // The handle is never closed, because the pointers taken from it stay in use until the process
  // ends. When loading fails, the pointers stay null and ok stays false, which Run checks before
  // it scans.
  ScannerLib() {
    std::string bin = CK_BIN_DIR;
    void* h = dlopen((bin + "/libVelmoraScannerLib.so").c_str(), RTLD_NOW);
    if (!h) return;
    InitScanner = reinterpret_cast<decltype(InitScanner)>(dlsym(h, "InitScanner"));
    OpenScanner = reinterpret_cast<decltype(OpenScanner)>(dlsym(h, "OpenScanner"));
    SetPicResolution = reinterpret_cast<decltype(SetPicResolution)>(dlsym(h, "SetPicResolution"));
    SetPicFormat = reinterpret_cast<decltype(SetPicFormat)>(dlsym(h, "SetPicFormat"));
    SetPicColorMode = reinterpret_cast<decltype(SetPicColorMode)>(dlsym(h, "SetPicColorMode"));
    SetScanSide = reinterpret_cast<decltype(SetScanSide)>(dlsym(h, "SetScanSide"));
    StartScan = reinterpret_cast<decltype(StartScan)>(dlsym(h, "StartScan"));
    EndScannSession = reinterpret_cast<decltype(EndScannSession)>(dlsym(h, "EndScannSession"));
    ok = InitScanner && OpenScanner && StartScan && EndScannSession;
  }
};

// The test backend, configured in a scratch folder before anything opens it.
void ConfigureBackend() {
  static bool done = [] {
    std::string dir = ScratchPath("sane");
    mkdir(dir.c_str(), 0755);
    // Naming only the test backend keeps SANE from loading others and looking for real scanners.
    // The single device set on the next line is test:0, the name scanimage is given.
    std::ofstream(dir + "/dll.conf") << "test\n";
    std::ofstream(dir + "/test.conf") << "number_of_devices 1\ntest-picture \"Color pattern\"\n";
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
    setenv("W32_ROOT", ScratchPath("root").c_str(), 1);
    return true;
  }();
  (void)done;
}

// Loading waits for the first call, which Run makes after ConfigureBackend, so the library starts
// with the environment already set.
ScannerLib& Lib() {
  static ScannerLib lib;
  return lib;
}

void ScanTenPages(int mode, const std::string& folder) {
  // Emptying the folder first leaves just this scan's pages in it; otherwise three iterations
  // could pile up thirty files and the check for ten in Run would fail.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  ScannerLib& lib = Lib();
  lib.InitScanner("");
  lib.OpenScanner("Noname frontend-tester", mode);
  lib.SetPicColorMode(2);
  lib.SetScanSide(1);
  lib.SetPicResolution(300);
  lib.SetPicFormat(1);
  lib.StartScan((folder + "/page").c_str());
  lib.EndScannSession();
}

void Scanimage(const std::string& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::string command = "scanimage -d test:0 --source 'Automatic Document Feeder' --mode Color --depth 8 "
                        "--resolution 300 --format=pnm --batch=" + folder + "/p%d.pnm --batch-count 10 2>/dev/null";
  if (std::system(command.c_str()) != 0) return;
}

void Run(benchmark::State& state, int mode) {
  ConfigureBackend();
  if (!Lib().ok) {
    state.SkipWithError("libVelmoraScannerLib.so not found");
    return;
  }
  Compare(
      state, [mode] { ScanTenPages(mode, ScratchPath("ours")); }, [] { Scanimage(ScratchPath("scanimage")); },
      "scanimage_ms");
  // The image numbers run on across scans, so the pages are counted.
  size_t pages = 0;
  // The bool adds 1 for a regular file and 0 for other entries.
  for (auto& entry : std::filesystem::directory_iterator(ScratchPath("ours"))) pages += entry.is_regular_file();
  if (pages != 10) state.SkipWithError("the scan did not write ten pages");
}

void BM_TenPagesByMemory(benchmark::State& state) { Run(state, 3); }
void BM_TenPagesByNative(benchmark::State& state) { Run(state, 2); }

BENCHMARK(BM_TenPagesByMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TenPagesByNative)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

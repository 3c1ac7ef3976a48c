// The scanner library as the scanner control uses it, for one test: the
// library opened through dlopen, its nine exports bound, SANE's test
// backend configured in a folder of the test's own, and the manager's and
// the converter's scripts and journals.
#pragma once

#include <ck_test/script_journal.h>
#include <ck_test/test_env.h>

#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velmora_test {

using InitScannerFn = bool (*)(const char*);
using ListFn = bool (*)(const char*);
using OpenScannerFn = int32_t (*)(const char*, int32_t);
using SetterFn = int32_t (*)(int32_t);
using StartScanFn = void (*)(const char*);
using EndFn = void (*)();

// Options of the test backend's test.conf; small pages by default.
struct Backend {
  // The select fd lets the source wait for the backend's reader before that
  // reader is cancelled.
  std::map<std::string, std::string> options = {{"number_of_devices", "1"},
                                                {"br_x", "10.0"},
                                                {"br_y", "8.0"},
                                                {"test-picture", "\"Color pattern\""},
                                                {"select-fd", "true"}};
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ScannerSession {
 public:
  explicit ScannerSession(const Backend& backend = Backend())
      : dsm_("TWAINDSM_SCRIPT", "TWAINDSM_JOURNAL_UNUSED", "dsm"),
        converter_("PICCONVERSION_SCRIPT", "PICCONVERSION_JOURNAL_UNUSED", "conv") {
    dir_ = ck_test::MakeTempDir("scan");
    std::string sane = dir_ + "/sane";
    mkdir(sane.c_str(), 0755);
    // The test backend itself cannot run without a device, so no device
    // means no backend.
    auto devices = backend.options.find("number_of_devices");
    bool none = devices != backend.options.end() && devices->second == "0";
    std::ofstream(sane + "/dll.conf") << (none ? "" : "test\n");
    std::ofstream conf(sane + "/test.conf");
    for (auto& kv : backend.options) conf << kv.first << " " << kv.second << "\n";
    conf.close();
    setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
    SetDsmScript("");
    SetConverterScript("");
  }

  // Script lines beyond the journal, which is always kept.
  void SetDsmScript(const std::string& extra) {
    dsm_.WriteScript("journal = " + dsm_.dir() + "/journal.txt\n" + extra);
  }
  void SetConverterScript(const std::string& extra) {
    converter_.WriteScript("journal = " + converter_.dir() + "/journal.txt\n" + extra);
  }

  bool Load(const std::string& libraryPath = ck_test::BinDir() + "/libVelmoraScannerLib.so") {
    lib_ = std::make_unique<ck_test::Library>(libraryPath);
    if (!lib_->ok()) return false;
    InitScanner = lib_->Get<InitScannerFn>("InitScanner");
    ListAvalibleScanner = lib_->Get<ListFn>("ListAvalibleScanner");
    OpenScanner = lib_->Get<OpenScannerFn>("OpenScanner");
    SetPicResolution = lib_->Get<SetterFn>("SetPicResolution");
    SetPicFormat = lib_->Get<SetterFn>("SetPicFormat");
    SetPicColorMode = lib_->Get<SetterFn>("SetPicColorMode");
    SetScanSide = lib_->Get<SetterFn>("SetScanSide");
    StartScan = lib_->Get<StartScanFn>("StartScan");
    EndScannSession = lib_->Get<EndFn>("EndScannSession");
    return InitScanner && ListAvalibleScanner && OpenScanner && SetPicResolution && SetPicFormat &&
           SetPicColorMode && SetScanSide && StartScan && EndScannSession;
  }
  void Unload() { lib_.reset(); }

  // Init, open the first source with `mode`, then the control's setters.
  bool Prepare(int mode, int colour, int dpi, int format, int side = 1,
               const std::string& name = "Noname frontend-tester") {
    if (!InitScanner("")) return false;
    if (OpenScanner(name.c_str(), mode) != 0) return false;
    SetPicColorMode(colour);
    SetScanSide(side);
    SetPicResolution(dpi);
    SetPicFormat(format);
    return true;
  }

  // Loads the library and scans once under the prefix Pic().
  bool LoadAndScan(int mode, int colour, int dpi, int format) {
    if (!Load() || !Prepare(mode, colour, dpi, format)) return false;
    StartScan(Pic().c_str());
    return true;
  }

  std::string Pic(const std::string& name = "page") const { return dir_ + "/" + name; }
  const std::string& dir() const { return dir_; }

  std::vector<std::string> DsmJournal() const { return Lines(dsm_.dir() + "/journal.txt"); }
  std::vector<std::string> ConverterJournal() const { return Lines(converter_.dir() + "/journal.txt"); }
  // Journal lines of the manager that start with `prefix`.
  std::vector<std::string> DsmLines(const std::string& prefix) const {
    std::vector<std::string> out;
    for (auto& l : DsmJournal())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  InitScannerFn InitScanner = nullptr;
  ListFn ListAvalibleScanner = nullptr;
  OpenScannerFn OpenScanner = nullptr;
  SetterFn SetPicResolution = nullptr;
  SetterFn SetPicFormat = nullptr;
  SetterFn SetPicColorMode = nullptr;
  SetterFn SetScanSide = nullptr;
  StartScanFn StartScan = nullptr;
  EndFn EndScannSession = nullptr;

 private:
  static std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  ck_test::ScriptAndJournal dsm_, converter_;
  std::string dir_;
  std::unique_ptr<ck_test::Library> lib_;
};

}  // namespace velmora_test

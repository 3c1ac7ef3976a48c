// The library's dynamic symbol table holds its exports and nothing else:
// no internal function, no template instantiation of the standard library.
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace {

// Reads the names from the output of nm. The set is empty when the pipe cannot be opened or nm
// prints nothing, and the tests take an empty set for the camera library as a reason to skip.
std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  std::set<std::string> names;
  // --defined-only leaves out the symbols the library merely imports. --demangle gives C++
  // functions their parameter lists, while C names stay bare, so the two kinds can be told apart
  // below. The quotes keep a path with spaces in one argument.
  std::string cmd = "nm -D --defined-only --demangle '" + library + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return names;
  char line[4096];
  // fgets keeps the line end, which has to be stripped or no name would compare equal.
  while (fgets(line, sizeof line, p)) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // "<address> <type> <name>"
    size_t first = s.find(' ');
    // A line without a first space carries npos through to the check below and is skipped. The
    // name runs to the end of the line because demangled parameter lists contain spaces
    // themselves.
    size_t second = first == std::string::npos ? first : s.find(' ', first + 1);
    // The set merges repeats, such as the constructor variants of one class that demangle to the
    // same text.
    if (second != std::string::npos) names.insert(s.substr(second + 1));
  }
  pclose(p);
  return names;
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Checks both directions: every exported name must be permitted, and every required name must be
// present.
TEST(Exports, OnlyTheLibrarysOwnNames) {
  auto names = DefinedDynamicSymbols(ck_test::BinDir() + "/libMVCameraInterface.so");
  if (names.empty()) GTEST_SKIP() << "nm is not available";
  // Exports the library is meant to have; add a family here when it lands.
  const char* const allowed[] = {"CStringAndFilePro::", "CRandomEx::", "CHTTPEngineClass::", "fnRandomEx()",
                                 "nRandomEx", "M_"};
  // The fifteen functions of the standard camera interface and the seven
  // decorated twins.
  const std::set<std::string> standard = {
      "ListDevices", "GetDeviceName", "GetSupportedFormats", "OpenCamera", "CloseCamera", "GetSize", "GetWidth",
      "GetHeight", "GetPreviewImage", "SetColorMode", "SetRotate", "SetPicDeskew", "SetManualCropRect",
      "SaveImage", "SaveToPDF", "GetDeviceNameEx(int)", "GetSizeEx()", "GetHeightEx()", "GetWidthEx()",
      "SaveImageEx(char const*)", "SetColorModeEx(int)", "SetRotateEx(int)"};
  // A prefix admits a whole family, including members added later, while the standard names must
  // match in full, parameter list included.
  for (auto& n : names) {
    if (StartsWith(n, "__odr_asan")) continue;  // AddressSanitizer's markers in its builds
    bool ok = false;
    for (const char* a : allowed) ok = ok || StartsWith(n, a);
    EXPECT_TRUE(ok || standard.count(n)) << "unexpected export: " << n;
  }
  for (const std::string& wanted : standard) EXPECT_EQ(names.count(wanted), 1u) << "missing export: " << wanted;
  // The prefixes above would still pass if one of these vanished, so they are asked for by name. A
  // changed parameter type alters the demangled text and shows up here as a missing export.
  for (const char* wanted :
       {"CStringAndFilePro::CStringAndFilePro()", "CStringAndFilePro::CStringAndFilePro(CStringAndFilePro const&)",
        "CStringAndFilePro::~CStringAndFilePro()", "CStringAndFilePro::operator=(CStringAndFilePro const&)",
        "CStringAndFilePro::ConvertWChar2Char(wchar_t const*, char*, int, unsigned int)",
        "CStringAndFilePro::ConvertACP(char*, char*, int, unsigned int, unsigned int)",
        "CStringAndFilePro::CheckACP(char*)",
        "CStringAndFilePro::GetSplitedString(unsigned int, wchar_t*, unsigned int&)",
        "CStringAndFilePro::EncryptString(unsigned char const*, unsigned int, char const*, unsigned char*, unsigned int&)",
        "CRandomEx::CRandomEx()", "CRandomEx::operator=(CRandomEx const&)",
        "CRandomEx::MakeRandomString(int, RANDOM_STRING_TYPE, wchar_t*, bool)", "fnRandomEx()", "nRandomEx",
        // The M_ API: plain names, and the decorated ones as C++ names.
        "M_GetLastError", "M_InitDevice", "M_StartDevice", "M_StopDevice", "M_ReleaseDevice", "M_GetDeviceCount",
        "M_SetResolution", "M_GetResolution", "M_SetCutPageType", "M_SetColorMode", "M_SetVideoAngle",
        "M_HTTPUploadFile",
        "M_SetMsgReciever(HWND__*)", "M_ExtractInformation(wchar_t const*, wchar_t const*, wchar_t*)",
        "M_GetDeviceSerialNumber(wchar_t*)", "M_GetDeviceProperty(int, int, int, int&)",
        "M_MergeImages(wchar_t const*, wchar_t const*, wchar_t const*, int)",
        "M_AddWaterMark(int, wchar_t const*, bool)", "M_GetCodeString(int, wchar_t*, wchar_t*)",
        "M_OCRToFile(wchar_t const*, wchar_t const*)",
        // Cards, faces, liveness and fingerprints.
        "M_ReadIDCard", "M_ReadIDCardInfo", "M_GetIDCardValue", "M_Nomira", "M_GetCardContent", "M_FaceVertify",
        "M_StartLivingRecognize", "M_CaptureFinger", "M_MatchFinger",
        // Capture, multi-page files, merge and properties.
        "M_CaptureImage", "M_MakeMultiPageFile", "M_SetImageProperty",
        "M_Merge2Images(wchar_t const*, wchar_t const*, wchar_t const*, int)",
        "M_SetDeviceProperty(int, int, int)", "M_GetImageProperty(int, int, int&, int&, int&)"}) {
    // EXPECT rather than ASSERT, so one run reports all the missing names.
    EXPECT_EQ(names.count(wanted), 1u) << "missing export: " << wanted;
  }
}

// Comparing with the camera library spares a second list of names. Only an empty camera set skips
// the test; if that one has names and the other library yields none, the comparison fails.
TEST(Exports, StandardInterfaceBuildExportsTheSameNames) {
  auto camera = DefinedDynamicSymbols(ck_test::BinDir() + "/libMVCameraInterface.so");
  auto vistrel = DefinedDynamicSymbols(ck_test::BinDir() + "/libvistrel.so");
  if (camera.empty()) GTEST_SKIP() << "nm is not available";
  EXPECT_EQ(vistrel, camera);
}

}  // namespace

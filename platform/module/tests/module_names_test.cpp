/*
 * Checks the rules for module names with fixed inputs and expected results: Windows names to host
 * files and back, system library names, and stdcall suffixes.
 */
#include "module/module_names.h"

#include <gtest/gtest.h>

namespace {

using namespace w32::module;

TEST(ModuleNames, WindowsNamesToHostFiles) {
  using V = std::vector<std::string>;
  // The vectors are compared in order, so the name with the lib prefix must come first.
  EXPECT_EQ(HostFileNames("vistrel.dll"), (V{"libvistrel.so", "vistrel.so"}));
  EXPECT_EQ(HostFileNames("VelmoraScanner.ocx"), (V{"libVelmoraScanner.so", "VelmoraScanner.so"}));
  EXPECT_EQ(HostFileNames("noext"), (V{"libnoext.so", "noext.so"}));
  EXPECT_EQ(HostFileNames("trailing."), (V{"libtrailing.so", "trailing.so"}));
  // A name that already has the .so ending is taken as it stands, with no second candidate.
  EXPECT_EQ(HostFileNames("libx.so"), (V{"libx.so"}));
  EXPECT_EQ(HostFileNames("libx.so.2"), (V{"libx.so.2"}));
}

TEST(ModuleNames, HostFilesToWindowsNames) {
  EXPECT_EQ(WindowsModuleName("libvistrel.so"), "vistrel.dll");
  EXPECT_EQ(WindowsModuleName("libMVCameraInterface.so"), "MVCameraInterface.dll");
  EXPECT_EQ(WindowsModuleName("libfoo.so.1.2"), "foo.dll");
  EXPECT_EQ(WindowsModuleName("plugin.so"), "plugin.dll");
  EXPECT_EQ(WindowsModuleName("kav-vc-demo"), "kav-vc-demo");  // programs keep their name
  // ".so" counts only as a whole extension, so ".sober" does not match.
  EXPECT_EQ(WindowsModuleName("lib.sober"), "lib.sober");
}

TEST(ModuleNames, SystemLibraries) {
  for (const char* n : {"kernel32.dll", "KERNEL32.DLL", "advapi32", "Ws2_32.dll", "shlwapi.dll", "WinHttp.dll"})
    EXPECT_TRUE(IsSystemLibraryName(n)) << n;
  // Near misses: the whole name must match, not just its beginning.
  for (const char* n : {"vistrel.dll", "kernel33.dll", "advapi32.dll.bak"}) EXPECT_FALSE(IsSystemLibraryName(n)) << n;
}

TEST(ModuleNames, StdcallDecoration) {
  std::string bare;
  EXPECT_TRUE(StripStdcallDecoration("FaceDetect@24", &bare));
  EXPECT_EQ(bare, "FaceDetect");
  // The suffix needs a name before the @ and digits, at least one, after it.
  EXPECT_FALSE(StripStdcallDecoration("FaceDetect", &bare));
  EXPECT_FALSE(StripStdcallDecoration("Face@Detect", &bare));
  EXPECT_FALSE(StripStdcallDecoration("@8", &bare));
  EXPECT_FALSE(StripStdcallDecoration("Name@", &bare));
}

}  // namespace

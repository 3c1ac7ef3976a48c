// update_pack's output passes the checks the control and the updater make.
#include "line_files.h"
#include "package_unpack.h"
#include "signing.h"
#include "update_check.h"

#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Returns standard output without its trailing newlines, or "failed" when the command exits with a
// nonzero status. An empty result is therefore what the tests expect from a command that succeeds
// silently.
std::string RunShell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    if (pclose(p) != 0) out = "failed";
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(UpdatePack, PackageVerifiesWithItsPublicKey) {
  std::string dir = ck_test::MakeTempDir("pack");
  for (const char* sub : {"/in", "/in/sub", "/out", "/unpacked"}) mkdir((dir + sub).c_str(), 0755);
  update_test::WriteFile(dir + "/in/a.so", "A");
  update_test::WriteFile(dir + "/in/sub/b.so", "B");
  ASSERT_EQ(RunShell("openssl genpkey -algorithm ed25519 -out " + dir + "/k.pem 2>/dev/null"), "");
  std::string tool = ck_test::BinDir() + "/update_pack";
  ASSERT_EQ(RunShell(tool + " " + dir + "/in " + dir + "/k.pem 2.1 " + dir + "/out"), "");
  // The printed key is passed on unchanged, which shows that the tool's output is already in the
  // form a client pins.
  std::string key = RunShell(tool + " --public-key " + dir + "/k.pem");
  EXPECT_EQ(update::VerifyUpdate(dir + "/out/UpdateInfo.xml", dir + "/out/Update.zip", key, "2.0"),
            update::UpdateCheck::kOk);
  // Same files and key, so the installed version alone causes this refusal.
  EXPECT_EQ(update::VerifyUpdate(dir + "/out/UpdateInfo.xml", dir + "/out/Update.zip", key, "2.1"),
            update::UpdateCheck::kNotNewer);
  update::UnpackResult unpacked = update::UnpackPackage(dir + "/out/Update.zip", dir + "/unpacked");
  // The input holds two files; the third is version.vm, which the tool adds by itself.
  EXPECT_EQ(unpacked.written, 3);
  EXPECT_EQ(update_test::ReadFile(dir + "/unpacked/sub/b.so"), "B");
  // version.vm goes with every package, so the client shows what it runs.
  EXPECT_EQ(update_test::ReadFile(dir + "/unpacked/version.vm"), "version\r\n2.1\r\n");
  // The angle brackets make the search match an element's text, so the added file has to be listed
  // in the signed description too.
  EXPECT_NE(update_test::ReadFile(dir + "/out/UpdateInfo.xml").find(">version.vm<"), std::string::npos);
  EXPECT_EQ(RunShell(tool + " only-one-argument 2>/dev/null"), "failed");
}

TEST(UpdatePack, TheFoldersVersionFileGetsTheVersion) {
  std::string dir = ck_test::MakeTempDir("pack");
  for (const char* sub : {"/in", "/out", "/unpacked"}) mkdir((dir + sub).c_str(), 0755);
  // Three lines, so the test can show that only the second one, the version, is replaced.
  update_test::WriteFile(dir + "/in/version.vm", "client\r\n1.0\r\nbuilt here\r\n");
  ASSERT_EQ(RunShell("openssl genpkey -algorithm ed25519 -out " + dir + "/k.pem 2>/dev/null"), "");
  std::string tool = ck_test::BinDir() + "/update_pack";
  ASSERT_EQ(RunShell(tool + " " + dir + "/in " + dir + "/k.pem 3.0 " + dir + "/out"), "");
  update::UnpackPackage(dir + "/out/Update.zip", dir + "/unpacked");
  EXPECT_EQ(update_test::ReadFile(dir + "/unpacked/version.vm"), "client\r\n3.0\r\nbuilt here\r\n");
  EXPECT_EQ(update::ReadVersion(dir + "/unpacked/version.vm"), "3.0");
  // The version is changed in the package only; the input folder keeps its own file.
  EXPECT_EQ(update_test::ReadFile(dir + "/in/version.vm"), "client\r\n1.0\r\nbuilt here\r\n");

  // The updater's own files are not packed.
  mkdir((dir + "/in/UpdateService").c_str(), 0755);
  // Installed on a client, this file would replace its record of the installed version. The tool
  // fails the whole run when the folder is there, instead of leaving it out quietly.
  update_test::WriteFile(dir + "/in/UpdateService/installed.vm", "installed\r\n9.9\r\n");
  EXPECT_EQ(RunShell(tool + " " + dir + "/in " + dir + "/k.pem 3.1 " + dir + "/out 2>/dev/null"),
            "failed");
}

}  // namespace

// The library exports exactly its entry points.
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace {

TEST(Tdla32Exports, NmShowsExactlyTheEntryPoints) {
  std::string cmd = "nm -D --defined-only " + ck_test::BinDir() + "/libTDLA32.so";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[512];
  while (fgets(line, sizeof(line), p)) {
    char addr[64], type[8], name[400];
    if (sscanf(line, "%63s %7s %399s", addr, type, name) == 3 && std::string(type) != "A") names.insert(name);
  }
  pclose(p);
  const std::set<std::string> want = {
      "ICC_Reader_Open",         "ICC_Reader_Close",         "ICC_Reader_Libinfo",
      "StrToHex",                "HexToStr",                 "PICC_Reader_SetTypeA",
      "PICC_Reader_SetTypeB",    "PICC_Reader_FindCard",     "PICC_Reader_Request",
      "PICC_Reader_anticoll",    "PICC_Reader_Select",       "PICC_Reader_PowerOnTypeA",
      "PICC_Reader_PowerOnTypeB", "PICC_Reader_Application", "PICC_Reader_ApplicationLong",
      "PICC_Reader_ID_Request",  "PICC_Reader_ID_Select",    "PICC_Reader_ID_ReadUID",
      "PICC_Reader_ID_Read",     "PICC_Reader_ReadIDMsg",    "PICC_Reader_ReadIDPhotoInfo",
      "ICC_Reader_GetSFZInfo",   "PICC_Reader_ReadIDInfo",   "ICC_Reader_ReadIDCardInfos",
  };
  EXPECT_EQ(names, want);
}

}  // namespace

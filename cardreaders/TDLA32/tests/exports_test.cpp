// The library exports exactly its entry points.
#include <ck_test/dynamic_exports.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Tdla32Exports, NmShowsExactlyTheEntryPoints) {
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
  EXPECT_EQ(ck_test::DynamicExports(ck_test::BinDir() + "/libTDLA32.so"), want);
}

}  // namespace

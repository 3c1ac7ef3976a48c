// The library exports exactly its entry points.
#include <ck_test/dynamic_exports.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Pins the dynamic symbol table of libTDLA32.so to a fixed list of names. The expected set is
// built in two steps: single names are written out, then the names of the two SLE card families
// are composed from a family and an operation. The result is compared for equality with what the
// built library really exports. Both a forgotten entry point and a helper that leaks out of the
// library therefore fail the test.
TEST(Tdla32Exports, NmShowsExactlyTheEntryPoints) {
  // Being a set, it ignores order, so new names can go under the group they belong to. A name
  // entered twice counts once and does not fail.
  std::set<std::string> want = {
      "ICC_Reader_Open",         "ICC_Reader_Close",         "ICC_Reader_Libinfo",
      "StrToHex",                "HexToStr",                 "PICC_Reader_SetTypeA",
      "PICC_Reader_SetTypeB",    "PICC_Reader_FindCard",     "PICC_Reader_Request",
      "PICC_Reader_anticoll",    "PICC_Reader_Select",       "PICC_Reader_PowerOnTypeA",
      "PICC_Reader_PowerOnTypeB", "PICC_Reader_Application", "PICC_Reader_ApplicationLong",
      "PICC_Reader_ID_Request",  "PICC_Reader_ID_Select",    "PICC_Reader_ID_ReadUID",
      "PICC_Reader_ID_Read",     "PICC_Reader_ReadIDMsg",    "PICC_Reader_ReadIDPhotoInfo",
      "ICC_Reader_GetSFZInfo",   "PICC_Reader_ReadIDInfo",   "ICC_Reader_ReadIDCardInfos",
      // Contact CPU cards.
      "ICC_Reader_pre_PowerOn", "ICC_Reader_hot_PowerOn", "ICC_Reader_PowerOn", "ICC_Reader_PowerOnHEX",
      "ICC_Reader_PowerOff", "ICC_Reader_GetStatus", "ICC_Reader_Application", "ICC_Reader_ApplicationHEX",
      "ICC_SetCpupara",
      // Contactless memory.
      "PICC_Reader_Authentication", "PICC_Reader_Authentication_Pass", "PICC_Reader_LoadKey",
      "PICC_Reader_LoadKeyHEX", "PICC_Reader_Read", "PICC_Reader_ReadHEX", "PICC_Reader_Write",
      "PICC_Reader_WriteHEX", "PICC_Reader_Readval", "PICC_Reader_Initval", "PICC_Reader_Increment",
      "PICC_Reader_Decrement", "PICC_Ultralight_Read", "PICC_Ultralight_Write", "PICC_CardEmulation",
      "PICC_CardEmulation_Read",
      // Memory cards.
      "ICC_Reader_24c_PowerOn", "ICC_Reader_24c_PowerOff", "ICC_Reader_24c_Read", "ICC_Reader_24c_Write",
      "ICC_Reader_DisCardType",
      // Device services.
      "ICC_Reader_GetDeviceVersion", "ICC_Reader_GetDeviceCSN", "ICC_Reader_GetDeviceSN", "ICC_Reader_SetDeviceSN",
      "ICC_Reader_ReadEEPROM", "ICC_Reader_WriteEEPROM", "ICC_DispInfo", "ICC_CtlLight", "ICC_ChangeLight",
      "ICC_PosBeep", "ICC_DispSound", "Rcard", "ICC_Reader_GetMagCardMode", "ICC_Reader_SetMagCardMode",
      "ICC_Reader_SetDeviceReadMode", "ICC_Reader_SetIDReadMode", "ICC_Reader_ChangeSlot", "BWlist_ClearAll",
      "BWlist_GetListCount", "BWlist_WriteData", "BWlist_DeleteData", "BWlist_FindData", "BWlist_ReadData",
      "BWlist_IsEmpty",
      // PIN pad and keys.
      "ICC_GetInputPass", "ICC_GetInputPassENC", "ICC_GetEnPass", "ICC_SetKeyBoardLength",
      "ICC_Reader_GetKeyBoardVersion", "ICC_DownLoadKey", "ICC_DownLoadMainKey", "ICC_DownLoadUserKey",
      "ICC_ActiveKey", "ICC_GetDESMAC", "ICC_GetInputPassEx", "ICC_Reader_GetPass", "ICC_Reader_GetPIN",
      // Simplified API.
      "SetPowerOffDelay", "ICCPowerOn", "ICCPowerOff", "ResetCard", "Transmit", "Get_Password", "Get_CardNO2_MagCard", "ICC_Reader_DispInfo",
  };
  // The two families have the same 14 operations, so the loops add 28 names, for example
  // ICC_Reader_4442_PowerOn and ICC_Reader_4428_ReadCount. An operation that exists for one family
  // only must go in the list above, not here.
  for (const char* family : {"4442", "4428"})
    for (const char* op : {"PowerOn", "PowerOnHEX", "PowerOff", "Read", "ReadHEX", "Write", "WriteHEX", "Verify",
                           "VerifyHEX", "Change", "ChangeHEX", "ReadProtect", "WriteProtect", "ReadCount"})
      want.insert(std::string("ICC_Reader_") + family + "_" + op);
  // Equality, not inclusion: a new export needs its name added above in the same change.
  EXPECT_EQ(ck_test::DynamicExports(ck_test::BinDir() + "/libTDLA32.so"), want);
}

}  // namespace

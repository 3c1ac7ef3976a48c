// The library exports exactly its entry points.
#include <ck_test/dynamic_exports.h>
#include <ck_test/test_env.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Compares the names in the built library's dynamic symbol table with a fixed list, in both
// directions. A name that is listed but not exported means a caller looking it up at run time
// would get nothing; a name that is exported but not listed means an internal function has become
// visible. Adding, renaming or removing an entry point therefore needs the same change here. Only
// names are compared, so a changed parameter list or return type passes this test and has to be
// caught by the tests that call the function.
TEST(Wel32Exports, NmShowsExactlyTheEntryPoints) {
  // Being a set, the list can be grouped and ordered freely, and a name entered twice counts once.
  // Spelling and case must match exactly, because symbol lookup does: dc_outkeyboard_init and
  // DC_outkeyboard_init are two separate entries, and dc_outkeybord_read keeps its own spelling
  // beside them. Correcting a spelling here without the library would fail the test, and
  // correcting it in both would break callers that look up the old name.
  const std::set<std::string> want = {
      "dc_init", "dc_exit", "DC_init_comm", "DC_exit_comm",
      "DC_CardReader_Open", "DC_CardReader_Close", "DC_command", "DC_command_2",
      "a_hex", "hex_a", "dc_request", "dc_anticoll",
      "dc_anticoll2", "dc_select", "dc_select2", "dc_card",
      "dc_card_chr", "dc_load_key", "dc_load_key_hex", "dc_authentication",
      "dc_authentication_pass", "dc_authentication_pass_hex", "dc_halt", "dc_read",
      "dc_read_hex", "dc_write", "dc_write_hex", "dc_initval",
      "dc_increment", "dc_decrement", "dc_readval", "dc_valuebackup",
      "dc_reset", "dc_config_card", "dc_reset_ant_off", "dc_reset_ant_on",
      "dc_card_exist", "dc_card_status", "dc_multi_uid", "dc_uid_ats",
      "dc_rf_sim", "dc_set_pcdrate", "dc_get_piccrate", "dc_card_pro",
      "dc_card_prohex", "dc_pro_reset", "dc_pro_resethex", "dc_pro_commandsource",
      "dc_pro_commandlink", "dc_pro_commandlinkEXT", "dc_pro_commandlink_hex", "dc_pro_commandlinkEXT_hex",
      "dc_setcpu", "dc_cpureset", "dc_cpureset_hex", "dc_cpuapdusource",
      "dc_cpuapdu", "dc_cpuapdu_hex", "dc_cpuapdusource_hex", "dc_check_cpu",
      "dc_down_cpu", "dc_slot_status", "DC_ICC_Reset", "DC_ICC_PowerOff",
      "DC_ICC_ApduCommand", "DC_ICC_ApduCommand_pps", "DC_ICC_CardInsert", "dc_inittype",
      "dc_down", "dc_check_4442", "dc_read_4442", "dc_write_4442",
      "dc_readprotection", "dc_writeprotection", "dc_readpass_sle4442", "dc_readcount_sle4442",
      "dc_checkpass_sle4442", "dc_changepass_sle4442", "dc_readprotection_hex", "dc_writeprotection_hex",
      "dc_checkpass_4442hex", "dc_changepass_4442hex", "dc_readpass_4442hex", "dc_check_4428",
      "dc_read_4428", "dc_write_4428", "dc_writewithprotection", "dc_readwithprotection",
      "dc_readcount_sle4428", "dc_checkpass_sle4428", "dc_changepass_sle4428", "dc_writewithprotection_hex",
      "dc_readwithprotection_hex", "dc_checkpass_4428hex", "dc_changepass_4428hex", "dc_check_24c01",
      "dc_check_24c02", "dc_check_24c04", "dc_check_24c08", "dc_check_24c16",
      "dc_check_24c64", "dc_read24", "dc_write24", "dc_write24_hex",
      "dc_read64", "dc_write64", "dc_write64_hex", "dc_readmagcardall",
      "dc_mag_start", "dc_mag_end", "dc_mag_get", "dc_get_mag_mode",
      "dc_set_mag_mode", "dc_getver", "dc_beep", "dc_ctlled",
      "dc_set_baudrate", "dc_setreadertime", "dc_getreadertime", "dc_srd_eeprom",
      "dc_srd_eepromhex", "dc_swr_eeprom", "dc_swr_eepromhex", "dc_read_flash",
      "dc_read_flash_hex", "dc_write_flash", "dc_write_flash_hex", "DC_IFD_read_flash",
      "DC_IFD_read_flash_hex", "DC_IFD_write_flash", "DC_IFD_write_flash_hex", "dc_setID",
      "DC_GetVerInfo", "DC_GetSnrInfo",
      // Resident ID card.
      "DC_find_i_d", "DC_find_i_d_timeout", "DC_start_i_d", "DC_end_i_d", "dc_get_i_d_raw_buffer",
      "DC_i_d_query_name", "DC_i_d_query_sex", "DC_i_d_query_nation", "DC_i_d_query_birth",
      "DC_i_d_query_address", "DC_i_d_query_id_number", "DC_i_d_query_department", "DC_i_d_query_expire_day",
      "DC_i_d_query_photo", "DC_i_d_query_name_2", "DC_i_d_query_sex_2", "DC_i_d_query_nation_2",
      "DC_i_d_query_birth_2", "DC_i_d_query_address_2", "DC_i_d_query_id_number_2",
      "DC_i_d_query_department_2", "DC_i_d_query_expire_day_2", "DC_i_d_query_photo_2",
      "DC_i_d_query_photo_len", "DC_i_d_query_nationID", "DC_i_d_query_photo_file",
      "DC_i_d_query_photo_bmp_buffer", "DC_i_d_query_photo_bmp_base64",
      // DES.
      "TriDES_hex", "TriDES",
      // Terminal keyboard and PIN pad.
      "dc_outkeyboard_init", "dc_outkeybord_read", "dc_outkeybord_reread", "dc_inkeybord_read",
      "DC_IFD_GetInputPass", "dc_getinputpass", "DC_IFD_outkeybord_reread", "SD_InstallKey", "SD_GetPanTrack",
      "SD_GetPassword", "SD_GetPassword_Two", "DC_outkeyboard_init", "DC_GetPassword", "DC_GetPassword1",
      "DC_GetPassword2",
      // LCD and printer.
      "dc_lcdinit", "dc_ctlbacklight", "dc_lcdclrscrn", "dc_dispsingle", "dc_dispsingleinfo", "dc_dispinfo",
      "DC_IFD_DispInfo", "DC_LCD_DisPlayStr", "DC_LCD_Clear", "dc_set_row", "dc_set_left", "dc_set_right",
      "dc_set_offset", "dc_set_printmode", "dc_set_locationmode", "dc_set_gray", "dc_set_speed", "dc_set_font",
      "dc_printdata", "dc_do_print", "dc_print", "DC_Print_Info", "DC_set_head", "DC_set_end", "DC_set_line",
      "DC_Read_set", "DC_HavePaper", "DC_Init_Print", "DC_IFD_set_row", "DC_IFD_set_left", "DC_IFD_set_right",
      "DC_IFD_set_offset", "DC_IFD_set_printmode", "DC_IFD_set_locationmode", "DC_IFD_set_gray",
      "DC_IFD_set_speed", "DC_IFD_set_font", "DC_IFD_printdata", "DC_IFD_do_print", "DC_IFD_print",
  };
  // Reads the library from the test binaries' directory, so it has to be built there before this
  // test runs. Set equality makes one stray or absent name enough to fail. When it does, look for
  // names present on one side only: those on the left come from the library, those on the right
  // from the list above.
  EXPECT_EQ(ck_test::DynamicExports(ck_test::BinDir() + "/libWel32.so"), want);
}

}  // namespace

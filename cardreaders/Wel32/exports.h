// The exported functions of the card terminal library, as callers declare
// them. ULONG is 32-bit, as on Windows.
#pragma once

#include <cstdint>

// C linkage keeps the plain function name as the symbol, so a program can find it by name at run
// time. The symbol does not carry the parameter types: changing a signature still links with old
// callers but breaks them, and two functions cannot share a name. Default visibility exports the
// symbol even if the library is built with hidden visibility.
#define WEL32_API extern "C" __attribute__((visibility("default")))

using WelUlong = uint32_t;

// Ports, handles and frames.
WEL32_API int dc_init(int port, int baud);
WEL32_API int dc_exit(int handle);
WEL32_API int DC_init_comm(const char* path, int baud);
WEL32_API int DC_exit_comm(int handle);
WEL32_API int DC_CardReader_Open(int* handle, const char* portName);
WEL32_API int DC_CardReader_Close(int handle);
WEL32_API int DC_command(int handle, int command, const unsigned char* data, int length, unsigned char* reply,
                         int* replyLength);
WEL32_API int DC_command_2(int handle, int command, const unsigned char* data, int length,
                           unsigned char* reply, int* replyLength);
WEL32_API int a_hex(const char* text, unsigned char* bytes, int n);
WEL32_API int hex_a(const unsigned char* bytes, char* text, int n);

// Contactless type A, sectors and values.
WEL32_API int dc_request(int handle, unsigned char mode, unsigned short* tagType);
// `bits` is sent as given. The serial can go to dc_select unchanged; it must not be byte-swapped
// on the way.
WEL32_API int dc_anticoll(int handle, unsigned char bits, WelUlong* serial);
// Equivalent to dc_anticoll with bits set to level + 1.
WEL32_API int dc_anticoll2(int handle, unsigned char level, WelUlong* serial);
// Expects the serial in the form dc_anticoll and dc_card store it. `size` may be null.
WEL32_API int dc_select(int handle, WelUlong serial, unsigned char* size);
WEL32_API int dc_select2(int handle, WelUlong serial, unsigned char* size);
// Does the work of dc_request, dc_anticoll and dc_select in one call. Test the return value before
// using *serial, because it is written on failure as well.
WEL32_API int dc_card(int handle, unsigned char mode, WelUlong* serial);
// Meant for display order: swap the bytes back before passing this serial to dc_select.
WEL32_API int dc_card_chr(int handle, unsigned char mode, WelUlong* serial);
// `key` points to six raw bytes, not to text.
WEL32_API int dc_load_key(int handle, unsigned char mode, unsigned char sector, unsigned char* key);
WEL32_API int dc_load_key_hex(int handle, unsigned char mode, unsigned char sector, char* key);
// Takes a sector number and no key, whereas dc_authentication_pass takes a block number and
// carries the key in the same command.
WEL32_API int dc_authentication(int handle, unsigned char mode, unsigned char sector);
// `key` is six raw bytes, as for dc_load_key.
WEL32_API int dc_authentication_pass(int handle, unsigned char mode, unsigned char block, unsigned char* key);
WEL32_API int dc_authentication_pass_hex(int handle, unsigned char mode, unsigned char block, char* key);
WEL32_API int dc_halt(int handle);
// `data` needs room for 16 bytes. A shorter reply fills only its beginning, and the call does not
// report how much was filled.
WEL32_API int dc_read(int handle, unsigned char block, unsigned char* data);
WEL32_API int dc_read_hex(int handle, unsigned char block, char* text);
// Exactly 16 bytes are read from `data`, so a shorter buffer must be padded by the caller.
WEL32_API int dc_write(int handle, unsigned char block, unsigned char* data);
WEL32_API int dc_write_hex(int handle, unsigned char block, char* text);
// Pass the value as an ordinary number; the library puts it in wire order. The same holds for
// dc_increment and dc_decrement.
WEL32_API int dc_initval(int handle, unsigned char block, WelUlong value);
WEL32_API int dc_increment(int handle, unsigned char block, WelUlong value);
WEL32_API int dc_decrement(int handle, unsigned char block, WelUlong value);
// Returns -1 both when the command fails and when its reply is too short, and *value is unchanged
// in either case.
WEL32_API int dc_readval(int handle, unsigned char block, WelUlong* value);
// Both arguments are one-byte block numbers, and they are sent in the order given, `from` first.
WEL32_API int dc_valuebackup(int handle, unsigned char from, unsigned char to);
WEL32_API int dc_reset(int handle);
WEL32_API int dc_config_card(int handle, unsigned char cardType);
WEL32_API int dc_reset_ant_off(int handle);
WEL32_API int dc_reset_ant_on(int handle);
// Use this one when the cause of a failure matters; dc_card_status tells only success (0) from
// failure (-1).
WEL32_API int dc_card_exist(int handle);
WEL32_API int dc_card_status(int handle);
// The whole reply is copied and its length is not returned, so the buffer must have room for the
// largest reply the library accepts, 0x8000 bytes.
WEL32_API int dc_multi_uid(int handle, unsigned char* data);
// The text takes two characters per reply byte and a closing NUL, so the largest reply of 0x8000
// bytes needs 65537 characters. On failure the text is not touched, not even terminated.
WEL32_API int dc_uid_ats(int handle, char* text);
// `reply` needs room for 255 bytes. Neither output is written on failure.
WEL32_API int dc_rf_sim(int handle, unsigned char length, unsigned char* data, unsigned char* replyLength,
                        unsigned char* reply);
WEL32_API int dc_set_pcdrate(int handle, unsigned char rate);
// The reply is copied without a count, under the same buffer rule as dc_multi_uid.
WEL32_API int dc_get_piccrate(int handle, unsigned char* rates);

// ISO/IEC 14443-4 processor cards.
WEL32_API int dc_card_pro(int handle, unsigned char* length, unsigned char* answer);
WEL32_API int dc_card_prohex(int handle, unsigned char* length, char* text);
// On success the card has also been sent a select of its master file 3F00. Callers should select
// the file they need rather than count on that step, since its outcome is not reported. `answer`
// needs room for 255 bytes.
WEL32_API int dc_pro_reset(int handle, unsigned char* length, unsigned char* answer);
WEL32_API int dc_pro_resethex(int handle, unsigned char* length, char* text);
// `length` counts only the APDU. The timeout goes to the terminal as given, and `reply` needs room
// for 255 bytes.
WEL32_API int dc_pro_commandsource(int handle, unsigned char length, unsigned char* apdu,
                                   unsigned char* replyLength, unsigned char* reply, unsigned char timeout);
// Both lengths are one byte, so an APDU or reply is limited to 255 bytes; a longer reply is cut
// without an error. dc_pro_commandlinkEXT sends the same command with wider lengths.
WEL32_API int dc_pro_commandlink(int handle, unsigned char length, unsigned char* apdu, unsigned char* replyLength,
                                 unsigned char* reply, unsigned char timeout, unsigned char frameSize);
// An APDU over 6000 bytes is refused with -1 and nothing is sent. The reply may be as long as
// 0x8000 bytes, so a 256-byte buffer that suits dc_pro_commandlink is too small here.
WEL32_API int dc_pro_commandlinkEXT(int handle, unsigned int length, unsigned char* apdu, unsigned int* replyLength,
                                    unsigned char* reply, unsigned char timeout, unsigned char frameSize);
WEL32_API int dc_pro_commandlink_hex(int handle, unsigned char length, char* apdu, unsigned char* replyLength,
                                     char* reply, unsigned char timeout, unsigned char frameSize);
WEL32_API int dc_pro_commandlinkEXT_hex(int handle, unsigned int length, char* apdu, unsigned int* replyLength,
                                        char* reply, unsigned char timeout, unsigned char frameSize);

// Contact slots and security modules.
WEL32_API int dc_setcpu(int handle, unsigned char slot);
// Returns the raw result, so a failure is not necessarily -1. On success `answer` gets up to 255
// bytes and *t1 is 1 if the card's first announced protocol is T=1, otherwise 0. The three outputs
// may be null and stay unchanged on failure.
WEL32_API int dc_cpureset(int handle, unsigned char p1, unsigned char p2, unsigned char p3, unsigned char* length,
                          unsigned char* answer, unsigned char* t1);
WEL32_API int dc_cpureset_hex(int handle, unsigned char p1, unsigned char p2, unsigned char p3,
                              unsigned char* length, char* answer, unsigned char* t1);
// `slot` is the slot byte, such as 0x0C, not the 1 to 5 numbering of the DC_ICC calls. `reply`
// includes the card's two status bytes, since nothing strips them here.
WEL32_API int dc_cpuapdusource(int handle, unsigned char slot, unsigned char length, unsigned char* apdu,
                               unsigned char* replyLength, unsigned char* reply, unsigned char ignored);
// Passes straight through to dc_cpuapdusource, so the two behave alike, and `ignored` has no
// effect in either.
WEL32_API int dc_cpuapdu(int handle, unsigned char slot, unsigned char length, unsigned char* apdu,
                         unsigned char* replyLength, unsigned char* reply, unsigned char ignored);
WEL32_API int dc_cpuapdu_hex(int handle, unsigned char slot, unsigned char length, char* apdu,
                             unsigned char* replyLength, char* reply, unsigned char ignored);
WEL32_API int dc_cpuapdusource_hex(int handle, unsigned char slot, unsigned char length, char* apdu,
                                   unsigned char* replyLength, char* reply, unsigned char ignored);
// Not a passive test: it selects slot byte 0x0C and resets the card there. Returns 0 or a negative
// code.
WEL32_API int dc_check_cpu(int handle);
// Takes no slot, so call dc_setcpu first; DC_ICC_PowerOff does both steps.
WEL32_API int dc_down_cpu(int handle);
WEL32_API int dc_slot_status(int handle);
// Slots run from 1 to 5. Returns 0, the handle check's code, -5 for a bad slot, -8 if the slot
// cannot be selected, or -2, -9 or -3 according to the terminal's status. `answer` needs room for
// 255 bytes and, like `length`, is written only on success.
WEL32_API int DC_ICC_Reset(int handle, int slot, unsigned char* answer, unsigned char* length);
// Reports a bad slot, a failed selection and a failed power-down alike as -3; only a handle error
// keeps its own code.
WEL32_API int DC_ICC_PowerOff(int handle, int slot);
// A result of 0 or more is the card's status word, not a sign of success: 0x6A82 comes back as
// 27266, so compare with 0x9000. Negative codes are -5 for the slot, -6 for the APDU or its
// length, and -2, -4 or -3 for a failed exchange. `response` receives the data without the status
// word.
WEL32_API int DC_ICC_ApduCommand(int handle, int slot, const unsigned char* apdu, int length,
                                 unsigned char* response, int* responseLength);
// Sends exactly four bytes and ignores `length`. The reply is still split as for
// DC_ICC_ApduCommand, so the last two bytes become the return value and the rest the response.
WEL32_API int DC_ICC_ApduCommand_pps(int handle, int slot, const unsigned char* apdu, int length,
                                     unsigned char* response, int* responseLength);
// Returns 0 when the card answers a reset and -2 when the reset fails; -5 and -8 mean a bad slot
// and a failed selection. Reset the card again with DC_ICC_Reset if its answer is needed.
WEL32_API int DC_ICC_CardInsert(int handle, int slot);

// Memory cards.
WEL32_API int dc_inittype(int handle, unsigned char type);
WEL32_API int dc_down(int handle);
WEL32_API int dc_check_4442(int handle);
// The address is one byte, so no start beyond 255 can be expressed, while the length has 16 bits.
WEL32_API int dc_read_4442(int handle, unsigned char address, unsigned short length, unsigned char* data);
WEL32_API int dc_write_4442(int handle, unsigned char address, unsigned short length, unsigned char* data);
WEL32_API int dc_readprotection(int handle, unsigned char address, unsigned char length, unsigned char* data);
WEL32_API int dc_writeprotection(int handle, unsigned char address, unsigned char length, unsigned char* data);
WEL32_API int dc_readpass_sle4442(int handle, unsigned char* code);
WEL32_API int dc_readcount_sle4442(int handle);
WEL32_API int dc_checkpass_sle4442(int handle, unsigned char* code);
WEL32_API int dc_changepass_sle4442(int handle, unsigned char* code);
WEL32_API int dc_readprotection_hex(int handle, unsigned char address, unsigned char length, char* text);
WEL32_API int dc_writeprotection_hex(int handle, unsigned char address, unsigned char length, char* text);
WEL32_API int dc_checkpass_4442hex(int handle, char* code);
WEL32_API int dc_changepass_4442hex(int handle, char* code);
WEL32_API int dc_readpass_4442hex(int handle, char* code);
WEL32_API int dc_check_4428(int handle);
// Address and length are signed 16-bit numbers, unlike the unsigned ones of the 4442 calls: the
// largest positive value is 32767, and 0x8000 arrives as negative.
WEL32_API int dc_read_4428(int handle, short address, short length, unsigned char* data);
WEL32_API int dc_write_4428(int handle, short address, short length, unsigned char* data);
WEL32_API int dc_writewithprotection(int handle, short address, short length, unsigned char* data);
WEL32_API int dc_readwithprotection(int handle, short address, short length, unsigned char* data);
WEL32_API int dc_readcount_sle4428(int handle);
WEL32_API int dc_checkpass_sle4428(int handle, unsigned char* code);
WEL32_API int dc_changepass_sle4428(int handle, unsigned char* code);
WEL32_API int dc_writewithprotection_hex(int handle, short address, short length, char* text);
WEL32_API int dc_readwithprotection_hex(int handle, short address, short length, char* text);
WEL32_API int dc_checkpass_4428hex(int handle, char* code);
WEL32_API int dc_changepass_4428hex(int handle, char* code);
WEL32_API int dc_check_24c01(int handle);
WEL32_API int dc_check_24c02(int handle);
WEL32_API int dc_check_24c04(int handle);
WEL32_API int dc_check_24c08(int handle);
WEL32_API int dc_check_24c16(int handle);
WEL32_API int dc_check_24c64(int handle);
WEL32_API int dc_read24(int handle, short address, short length, unsigned char* data);
WEL32_API int dc_write24(int handle, short address, short length, unsigned char* data);
WEL32_API int dc_write24_hex(int handle, short address, short length, char* text);
// The signed 16-bit address applies here too, so an offset of 32768 or more reaches the function
// as a negative number.
WEL32_API int dc_read64(int handle, short address, short length, unsigned char* data);
WEL32_API int dc_write64(int handle, short address, short length, unsigned char* data);
WEL32_API int dc_write64_hex(int handle, short address, short length, char* text);

// Magnetic stripe.
WEL32_API int dc_readmagcardall(int handle, unsigned char seconds, unsigned char* track1, unsigned int* length1,
                                unsigned char* track2, unsigned int* length2, unsigned char* track3,
                                unsigned int* length3);
WEL32_API int dc_mag_start(int handle);
WEL32_API int dc_mag_end(int handle);
// Unlike dc_readmagcardall, it has no length outputs.
WEL32_API int dc_mag_get(int handle, char* track1, char* track2, char* track3);
WEL32_API int dc_get_mag_mode(int handle, int* mode, int* track1, int* track2, int* track3);
WEL32_API int dc_set_mag_mode(int handle, int mode, int track1, int track2, int track3);

// Terminal services.
WEL32_API int dc_getver(int handle, char* text);
WEL32_API int dc_beep(int handle, unsigned short duration);
WEL32_API int dc_ctlled(int handle, unsigned char led, unsigned char state);
WEL32_API int dc_set_baudrate(int handle, int baud);
WEL32_API int dc_setreadertime(int handle, unsigned short year, unsigned short month, unsigned short day,
                               unsigned short hour, unsigned short minute, unsigned short second);
// The fields come back as signed short, while dc_setreadertime takes unsigned short, so the same
// variables cannot be passed to both without a conversion.
WEL32_API int dc_getreadertime(int handle, short* year, short* month, short* day, short* hour, short* minute,
                               short* second);
WEL32_API int dc_srd_eeprom(int handle, int offset, int length, unsigned char* data);
WEL32_API int dc_srd_eepromhex(int handle, int offset, int length, char* text);
WEL32_API int dc_swr_eeprom(int handle, int offset, int length, unsigned char* data);
WEL32_API int dc_swr_eepromhex(int handle, int offset, int length, char* text);
WEL32_API int dc_read_flash(int handle, int address, int length, unsigned char* data);
WEL32_API int dc_read_flash_hex(int handle, int address, int length, char* text);
WEL32_API int dc_write_flash(int handle, int address, int length, unsigned char* data);
WEL32_API int dc_write_flash_hex(int handle, int address, int length, char* text);
// A separate symbol with the same signature as dc_read_flash. Programs may look up either name, so
// both have to stay.
WEL32_API int DC_IFD_read_flash(int handle, int address, int length, unsigned char* data);
WEL32_API int DC_IFD_read_flash_hex(int handle, int address, int length, char* text);
WEL32_API int DC_IFD_write_flash(int handle, int address, int length, unsigned char* data);
WEL32_API int DC_IFD_write_flash_hex(int handle, int address, int length, char* text);
WEL32_API int dc_setID(int handle, const char* text, int length);
WEL32_API int DC_GetVerInfo(int handle, char* text);
WEL32_API int DC_GetSnrInfo(int handle, unsigned char* out);

// Resident ID card.
WEL32_API int DC_find_i_d(int handle);
WEL32_API int DC_find_i_d_timeout(int handle, int milliseconds);
WEL32_API int DC_start_i_d(int handle);
// Returns nothing, so a caller cannot learn of a failure. Terminal and ID handles are both plain
// ints, and the compiler will not notice if one is passed for the other.
WEL32_API void DC_end_i_d(int idHandle);
WEL32_API int dc_get_i_d_raw_buffer(int handle, unsigned char* buffer);
WEL32_API int DC_i_d_query_name(int idHandle);
WEL32_API int DC_i_d_query_sex(int idHandle);
WEL32_API int DC_i_d_query_nation(int idHandle);
WEL32_API int DC_i_d_query_birth(int idHandle);
WEL32_API int DC_i_d_query_address(int idHandle);
WEL32_API int DC_i_d_query_id_number(int idHandle);
WEL32_API int DC_i_d_query_department(int idHandle);
WEL32_API int DC_i_d_query_expire_day(int idHandle);
WEL32_API int DC_i_d_query_photo(int idHandle);
// None of these _2 calls takes a buffer size, so the caller must provide room for the whole field
// in advance.
WEL32_API int DC_i_d_query_name_2(int idHandle, char* out);
WEL32_API int DC_i_d_query_sex_2(int idHandle, char* out);
WEL32_API int DC_i_d_query_nation_2(int idHandle, char* out);
WEL32_API int DC_i_d_query_birth_2(int idHandle, char* out);
WEL32_API int DC_i_d_query_address_2(int idHandle, char* out);
WEL32_API int DC_i_d_query_id_number_2(int idHandle, char* out);
WEL32_API int DC_i_d_query_department_2(int idHandle, char* out);
WEL32_API int DC_i_d_query_expire_day_2(int idHandle, char* out);
WEL32_API int DC_i_d_query_photo_2(int idHandle, char* out);
WEL32_API int DC_i_d_query_photo_len(int idHandle);
WEL32_API int DC_i_d_query_nationID(int idHandle);
WEL32_API int DC_i_d_query_photo_file(int idHandle, const char* bitmapPath);
WEL32_API int DC_i_d_query_photo_bmp_buffer(int idHandle, unsigned char* buffer, int* size);
WEL32_API int DC_i_d_query_photo_bmp_base64(int idHandle, char* text);

// DES and two-key triple DES.
WEL32_API void TriDES_hex(int mode, const char* data, int textLength, const char* key, char* output);
// Mode 1 encrypts and 0 decrypts, with a 16-byte key and a length that is a multiple of 8. There
// is no return value: on a bad argument or a cipher failure the output keeps its old contents. The
// result is built in a work buffer first, so `data` and `output` may be the same memory.
WEL32_API void TriDES(int mode, const unsigned char* data, int length, const unsigned char* key,
                      unsigned char* output);

// Terminal keyboard.
WEL32_API int dc_outkeyboard_init(int handle, unsigned char value);
// The spelling "keybord" is part of the exported symbol here and in the names below; correcting it
// would break programs that look it up.
WEL32_API int dc_outkeybord_read(int handle, unsigned char value, char* text);
WEL32_API int dc_outkeybord_reread(int handle, unsigned char value, char* text);
WEL32_API int dc_inkeybord_read(int handle, unsigned char value, char* text);
WEL32_API int DC_IFD_GetInputPass(int handle, unsigned char value, unsigned char* length, char* text);
WEL32_API int dc_getinputpass(int handle, unsigned char value, unsigned char* length, char* text);
WEL32_API int DC_IFD_outkeybord_reread(int handle, unsigned char value, char* text);

// External PIN pad.
WEL32_API int SD_InstallKey(int handle, unsigned char wait, unsigned char length, const unsigned char* bytes,
                            unsigned char* replyLength, unsigned char* reply);
WEL32_API int SD_GetPanTrack(int handle, unsigned char operation, unsigned char* data, unsigned char dataLength,
                             unsigned char* output, unsigned char wait);
WEL32_API int SD_GetPassword(int handle, int type, unsigned char wait, char* pin);
WEL32_API int SD_GetPassword_Two(int handle, unsigned char wait, char* pin);
WEL32_API int DC_outkeyboard_init(int handle);
WEL32_API int DC_GetPassword(int handle, int ignored1, int ignored2, unsigned char wait, char* pin);
WEL32_API int DC_GetPassword1(int handle, int ignored1, int ignored2, unsigned char wait, char* pin);
WEL32_API int DC_GetPassword2(int handle, int ignored1, int ignored2, unsigned char wait, char* pin);

// Terminal LCD.
WEL32_API int dc_lcdinit(int handle);
WEL32_API int dc_ctlbacklight(int handle, unsigned char state);
WEL32_API int dc_lcdclrscrn(int handle, unsigned char line);
WEL32_API int dc_dispsingle(int handle, unsigned char line, unsigned char column, unsigned char character);
WEL32_API int dc_dispsingleinfo(int handle, unsigned char line, unsigned char column, const char* text);
WEL32_API int dc_dispinfo(int handle, unsigned char line, unsigned char column, unsigned char count,
                          const char* text);
WEL32_API int DC_IFD_DispInfo(int handle, unsigned char line, unsigned char column, const char* text);

// PIN pad LCD.
WEL32_API int DC_LCD_DisPlayStr(int handle, int line, int column, int ignored, const char* text);
WEL32_API int DC_LCD_Clear(int handle);

// Receipt printer.
WEL32_API int dc_set_row(int handle, unsigned char value);
WEL32_API int dc_set_left(int handle, unsigned char value);
WEL32_API int dc_set_right(int handle, unsigned char value);
WEL32_API int dc_set_offset(int handle, unsigned char value);
WEL32_API int dc_set_printmode(int handle, unsigned char value);
WEL32_API int dc_set_locationmode(int handle, unsigned char value);
WEL32_API int dc_set_gray(int handle, unsigned char value);
WEL32_API int dc_set_speed(int handle, unsigned char value);
WEL32_API int dc_set_font(int handle, unsigned char value);
WEL32_API int dc_printdata(int handle, const char* text);
WEL32_API int dc_do_print(int handle);
WEL32_API int dc_print(int handle, const char* text);
WEL32_API int DC_Print_Info(int handle, const char* text);
// The text length is one byte, so at most 255 bytes can be announced in a call; a larger number is
// reduced modulo 256 when converted. DC_set_end has the same limit.
WEL32_API int DC_set_head(int handle, unsigned char p1, unsigned char p2, unsigned char p3, unsigned char p4,
                          unsigned char length, const char* text);
WEL32_API int DC_set_end(int handle, unsigned char p1, unsigned char p2, unsigned char p3, unsigned char p4,
                         unsigned char length, const char* text);
WEL32_API int DC_set_line(int handle, unsigned char p1, unsigned char p2, unsigned char p3, unsigned char p4,
                          unsigned char p5);
WEL32_API int DC_Read_set(int handle, unsigned char which, unsigned char* data);
WEL32_API int DC_HavePaper(int handle, unsigned char* state);
WEL32_API int DC_Init_Print(int handle);
// From here on the DC_IFD_ names repeat the signatures of the dc_ printer calls above. They are
// symbols of their own, so a signature change in one set has to be weighed for the other as well.
WEL32_API int DC_IFD_set_row(int handle, unsigned char value);
WEL32_API int DC_IFD_set_left(int handle, unsigned char value);
WEL32_API int DC_IFD_set_right(int handle, unsigned char value);
WEL32_API int DC_IFD_set_offset(int handle, unsigned char value);
WEL32_API int DC_IFD_set_printmode(int handle, unsigned char value);
WEL32_API int DC_IFD_set_locationmode(int handle, unsigned char value);
WEL32_API int DC_IFD_set_gray(int handle, unsigned char value);
WEL32_API int DC_IFD_set_speed(int handle, unsigned char value);
WEL32_API int DC_IFD_set_font(int handle, unsigned char value);
WEL32_API int DC_IFD_printdata(int handle, const char* text);
WEL32_API int DC_IFD_do_print(int handle);
WEL32_API int DC_IFD_print(int handle, const char* text);

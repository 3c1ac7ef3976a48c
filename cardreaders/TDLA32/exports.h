// The exported functions of the terminal library, as callers declare them.
#pragma once

// C linkage exports each function under its plain name, so a name cannot be overloaded, and a
// caller built against an old parameter list still links after the list changes. Default
// visibility keeps the symbol exported even when the library is built with hidden visibility. The
// attribute syntax is that of GCC and Clang.
#define TDLA32_API extern "C" __attribute__((visibility("default")))

// Reader handles, frames, hex text (transport).
TDLA32_API int ICC_Reader_Open(const char* portName);
TDLA32_API int ICC_Reader_Close(int handle);
TDLA32_API int ICC_Reader_Libinfo(char* out);
// The length counts hex digits, not bytes: the memory card exports pass 2 * count to fill count
// bytes, so 6 digits fill 3 bytes. The size of out is not passed, so the caller has to reserve it.
TDLA32_API int StrToHex(const char* hexText, int length, unsigned char* out);
// The count is in bytes and each byte becomes two characters, so a 4-byte answer gives 8 digits.
// As with StrToHex, the caller must size out beforehand.
TDLA32_API int HexToStr(const unsigned char* bytes, int count, char* out);

// Contactless cards.
TDLA32_API int PICC_Reader_SetTypeA(int handle);
TDLA32_API int PICC_Reader_SetTypeB(int handle);
TDLA32_API int PICC_Reader_FindCard(int handle);
TDLA32_API int PICC_Reader_Request(int handle);
TDLA32_API int PICC_Reader_anticoll(int handle, unsigned char* uid);
TDLA32_API int PICC_Reader_Select(int handle, unsigned char cardType);
TDLA32_API int PICC_Reader_PowerOnTypeA(int handle, unsigned char* answer);
TDLA32_API int PICC_Reader_PowerOnTypeB(int handle, unsigned char* answer);
TDLA32_API int PICC_Reader_Application(int handle, int apduLength, const unsigned char* apdu,
                                       unsigned char* response);
TDLA32_API int PICC_Reader_ApplicationLong(int handle, int apduLength, const unsigned char* apdu,
                                           unsigned char* response);
// First step of an ID card read, followed by PICC_Reader_ID_Select and then the record. The ID
// card readers take 0 as success and report any other result as a missing card, while a nonzero
// select counts as a failed read.
TDLA32_API int PICC_Reader_ID_Request(int handle);
TDLA32_API int PICC_Reader_ID_Select(int handle);
TDLA32_API int PICC_Reader_ID_ReadUID(int handle, unsigned char* out);
TDLA32_API int PICC_Reader_ID_Read(int handle, unsigned char* out);

// Resident ID card readers.
TDLA32_API int PICC_Reader_ReadIDMsg(int handle, char* bitmapPath, char* name, char* sex, char* nation,
                                     char* birth, char* address, char* idNumber, char* authority,
                                     char* validFrom, char* validTo, char* message);
// Returns 0, -2 for no card, -4 when select or read fails, and -1 when the photo conversion fails.
// At -1 the texts are already filled. Any output pointer may be null, and message is written only
// together with -2.
TDLA32_API int PICC_Reader_ReadIDPhotoInfo(int handle, char* photoText, char* name, char* sex,
                                           char* nation, char* birth, char* address, char* idNumber,
                                           char* authority, char* validFrom, char* validTo,
                                           char* message);
// Here idNumber comes before name, and there is no authority, validFrom or message. All the
// outputs are char*, so the compiler will not notice arguments given in the order of the other
// readers. A missing card and a failed read both give -103; -104 and -105 come from the photo
// step, after the texts are filled.
TDLA32_API int ICC_Reader_GetSFZInfo(int handle, char* idNumber, char* name, char* sex, char* nation,
                                     char* birth, char* address, char* validTo, char* photoText);
// Returns 0, -2 or -4 like the other readers with a message. A photo that yields no bitmap is not
// an error: the result is still 0 and photoHex keeps its old content.
TDLA32_API int PICC_Reader_ReadIDInfo(int handle, char* photoHex, char* name, char* sex, char* nation,
                                      char* birth, char* address, char* idNumber, char* authority,
                                      char* validFrom, char* validTo, char* message);
// bitmapPath decides whether the photo step runs at all. When it is null the call ends with 0
// after the texts, and photoText and photoTextLength keep what they held.
TDLA32_API int ICC_Reader_ReadIDCardInfos(int handle, char* ignored, char* bitmapPath, char* name,
                                          char* sex, char* nation, char* birth, char* address,
                                          char* idNumber, char* authority, char* validTo,
                                          char* photoText, int* photoTextLength);

// Contact CPU cards.
TDLA32_API int ICC_Reader_pre_PowerOn(int handle, int slot, unsigned char* atr);
TDLA32_API int ICC_Reader_hot_PowerOn(int handle, int slot, unsigned char* atr);
TDLA32_API int ICC_Reader_PowerOn(int handle, int slot, unsigned char* atr);
TDLA32_API int ICC_Reader_PowerOnHEX(int handle, int slot, char* hex);
TDLA32_API int ICC_Reader_PowerOff(int handle, int slot);
TDLA32_API int ICC_Reader_GetStatus(int handle, int slot);
TDLA32_API int ICC_Reader_Application(int handle, int slot, int length, const unsigned char* apdu,
                                      unsigned char* response);
TDLA32_API int ICC_Reader_ApplicationHEX(int handle, int slot, const char* apduHex, char* responseHex);
TDLA32_API int ICC_SetCpupara(int handle, int slot, unsigned char first, unsigned char second);

// Memory cards.
TDLA32_API int ICC_Reader_DisCardType(int handle);

// Simplified single-reader API.
TDLA32_API int SetPowerOffDelay(int delay, int, int);
// No handle is passed in this group, so the reader has to come from state kept outside the
// argument list.
TDLA32_API int ICCPowerOn(int);
TDLA32_API int ICCPowerOff();
TDLA32_API int ResetCard(unsigned char* atr, int* atrLength);
TDLA32_API int Transmit(const unsigned char* apdu, int apduLength, unsigned char* response, int* responseLength);
TDLA32_API int Get_Password(int, int);
TDLA32_API int Get_CardNO2_MagCard(int timeoutSeconds, int, int, char* track2, int* track2Length, char* track3,
                                   int* track3Length);
TDLA32_API int ICC_Reader_DispInfo(const char* text);

// Device services.
TDLA32_API int ICC_Reader_GetDeviceVersion(int handle, unsigned char* out);
TDLA32_API int ICC_Reader_GetDeviceCSN(int handle, char* hex);
TDLA32_API int ICC_Reader_GetDeviceSN(int handle, unsigned char* out);
TDLA32_API int ICC_Reader_SetDeviceSN(int handle, const char* text);
TDLA32_API int ICC_Reader_ReadEEPROM(int handle, int address, int count, unsigned char* out);
TDLA32_API int ICC_Reader_WriteEEPROM(int handle, int address, int count, const unsigned char* data);
TDLA32_API int ICC_DispInfo(int handle, unsigned char line, unsigned char column, const char* text);
TDLA32_API int ICC_CtlLight(int handle);
TDLA32_API int ICC_ChangeLight(int handle, int on);
TDLA32_API int ICC_PosBeep(int handle, unsigned char duration);
TDLA32_API int ICC_DispSound(int handle, unsigned char voice, unsigned char flag);
// The length comes back in a single byte, so it can report at most 255, unlike the int lengths of
// Get_CardNO2_MagCard.
TDLA32_API int Rcard(int handle, int timeoutSeconds, int selector, unsigned char* length, unsigned char* out);
TDLA32_API int ICC_Reader_GetMagCardMode(int handle, short* mode, short* p1, short* p2, short* p3);
// The setter takes int while ICC_Reader_GetMagCardMode reports through short, so only values from
// -32768 to 32767 can be read back unchanged.
TDLA32_API int ICC_Reader_SetMagCardMode(int handle, int mode, int p1, int p2, int p3);
TDLA32_API int ICC_Reader_SetDeviceReadMode(int handle, int mode);
TDLA32_API int ICC_Reader_SetIDReadMode(int handle, unsigned char mode);
TDLA32_API int ICC_Reader_ChangeSlot(int handle, int flag);
TDLA32_API int BWlist_ClearAll(int handle, unsigned char list);
TDLA32_API int BWlist_GetListCount(int handle, unsigned char list);
TDLA32_API int BWlist_WriteData(int handle, unsigned char list, const unsigned char* record);
TDLA32_API int BWlist_DeleteData(int handle, unsigned char list, const unsigned char* record);
TDLA32_API int BWlist_FindData(int handle, unsigned char list, const unsigned char* record);
TDLA32_API int BWlist_ReadData(int handle, unsigned char list, int index, unsigned char* out);
TDLA32_API int BWlist_IsEmpty(int handle, int first, int second);

// PIN pad and keys.
TDLA32_API int ICC_GetInputPass(int handle, int timeoutSeconds, unsigned char* count, int mode, int, char* pin);
TDLA32_API int ICC_GetInputPassEx(int handle, int timeoutSeconds, int* length, char* pin, int, int promptType);
TDLA32_API int ICC_Reader_GetPass(int handle, int timeoutSeconds, const char* lcdText, int promptType, int* length,
                                  char* pin);
// The argument order differs from ICC_Reader_GetPass: promptType comes first and the timeout last.
// Both are int, so swapping them compiles without an error.
TDLA32_API int ICC_Reader_GetPIN(int promptType, int* length, char* pin, int timeoutSeconds);
TDLA32_API int ICC_GetInputPassENC(int handle, int timeoutSeconds, unsigned char* length, int, int mode,
                                   unsigned char* block);
TDLA32_API int ICC_GetEnPass(int handle, int timeoutSeconds, unsigned char mainKey, unsigned char userKey,
                             const char* account, unsigned char* length, unsigned char* block);
TDLA32_API int ICC_SetKeyBoardLength(int handle, int length);
TDLA32_API int ICC_Reader_GetKeyBoardVersion(int handle, unsigned char* out);
TDLA32_API int ICC_DownLoadKey(int handle, unsigned char index, const char* keyHex);
TDLA32_API int ICC_DownLoadMainKey(int handle, int mainKey, const char* keyHex);
TDLA32_API int ICC_DownLoadUserKey(int handle, int mainKey, int userKey, const char* keyHex);
TDLA32_API int ICC_ActiveKey(int handle, int mainKey, int userKey);
TDLA32_API int ICC_GetDESMAC(int handle, int mode, int mainKey, int userKey, const char* dataHex, int,
                             unsigned char* macLength, unsigned char* mac);

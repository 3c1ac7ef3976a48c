// The PIN pad library's entry points that the card swiper component calls
// (all 45 names are exported; README.md). Results are 16-bit, 0 = success.
#pragma once

extern "C" {

short gOpenCom(short port, int baud, const char* mode);
short gCloseCom();
short PinReadVer(char* version);                  // 128 bytes
short PinReadSN(char* serial);                    // 64 bytes
// Private key as 64 hex digits, public key as 128 (x then y), upper case.
short PinGetSM2Key(char* privateKey, char* publicKey);  // 130 bytes each
// Cipher text: hex of the SM2 cipher text as OpenSSL writes it (DER).
short PinSM2DataDecrypt(const char* privateKey, const char* cipherHex, char* plain);  // 500 bytes
short PinSM3CalculateHash(const char* text, char* hash);  // 500 bytes, upper-case hex

}  // extern "C"

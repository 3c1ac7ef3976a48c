// The two device libraries the component drives the terminal through: the
// swiper library, bound by ordinal, and the PIN pad library, bound by name.
// Both are loaded by bare name through the loader's search order and never
// unloaded. Every call goes through a checked entry: a library or entry
// that is missing answers as that entry's failure, never a call through a
// null pointer.
#pragma once

#include <cstdint>

namespace travik {

// Layout of the activation record of swiper ordinals 8 and 16.
constexpr int kActivationRecordSize = 579;
constexpr int kActivationAnswerLength = 66;
constexpr int kActivationAnswer = 67;
constexpr int kResponseBufferSize = 1024;

// What a missing entry answers: a failure the caller tells apart from
// success the way it does for the entry's own failures.
constexpr int kMissingEntry = -1;

void BindSwiperLibrary();
void BindPinPadLibrary();

// Swiper library entries, by ordinal.
namespace swiper {
int OpenPort(int port, int baud);                                            // 1
int ClosePort();                                                             // 2
int ReadTracks(char* t1, int* n1, char* t2, int* n2, char* t3, int* n3);     // 3: 1 = read
int PowerOn(int* atrLength, unsigned char* atr);                             // 5
int PowerOff();                                                              // 6
int Exchange(int slot, const unsigned char* command, int length, int* responseLength,
             unsigned char* response);                                       // 7
int ActivateTypeAB(unsigned char* record);                                   // 8
int Halt();                                                                  // 9
int ActivateMifare(unsigned char* record);                                   // 16
int MifareAuthKeyA(unsigned char a, unsigned char b, const unsigned char* key);  // 17
int MifareRead(unsigned char block, unsigned char* data);                    // 18
int MifareWrite(unsigned char block, const unsigned char* data);             // 19
int MifareIncrement(unsigned char block, float value);                       // 22
int MifareDecrement(unsigned char block, float value);                       // 23
int MifareAuthKeyB(unsigned char a, unsigned char b, const unsigned char* key);  // 24
void SwitchReader(int kind, int on);                                         // 25
int Identity(char* buffer);                                                  // 26
void PollMode(int mode);                                                     // 27
int Presence();                                                              // 28
int ReadTracksLong(char* t1, int* n1, char* t2, int* n2, char* t3, int* n3); // 30: 0 = read
// True when ordinal `ordinal` is bound (for tests of the binding).
bool Bound(int ordinal);
}  // namespace swiper

// PIN pad library entries; 16-bit results sign-extended.
namespace pinpad {
int OpenCom(int port);  // gOpenCom(port, 9600, "02")
void CloseCom();
int ReadVer(char* buffer);                                           // 128 bytes
int GetSM2Key(char* privateKey, char* publicKey);                    // 130 bytes each
int SM2DataDecrypt(const char* privateKey, const char* cipher, char* plain);  // 500 bytes
int SM3CalculateHash(const char* text, char* hash);                  // 500 bytes
int ReadSN(char* serial);                                            // 64 bytes
// The number of the 45 names bound (for tests of the binding).
int BoundCount();
}  // namespace pinpad

}  // namespace travik

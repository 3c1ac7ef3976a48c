// The swiper library's entry points as the card swiper component binds
// them, by ordinal (the names are this stand-in's own). Buffers and codes
// as the component relies on them; README.md lists the script keys.
#pragma once

extern "C" {

int VmcOpenPort(int port, int baud);                  // 1: 0 = open
int VmcClosePort();                                   // 2
int VmcReadTracks(char* t1, int* n1, char* t2, int* n2, char* t3, int* n3);  // 3: 1 = read (80/80/130)
int VmcPowerOn(int slot, int* atrLength, unsigned char* atr);               // 5: 0 = on (128)
int VmcPowerOff(int slot);                                                  // 6
int VmcExchange(int slot, const unsigned char* command, int length, int* responseLength,
                unsigned char* response);                                   // 7 (1024)
int VmcActivateTypeAB(int slot, unsigned char* record);                     // 8 (579-byte record)
int VmcHalt(int slot);                                                      // 9
int VmcActivateMifare(int slot, unsigned char* record);                     // 16
int VmcMifareAuthKeyA(unsigned char a, unsigned char b, const unsigned char* key);  // 17
int VmcMifareRead(unsigned char block, unsigned char* data);                // 18 (16 bytes)
int VmcMifareWrite(unsigned char block, const unsigned char* data);         // 19
int VmcMifareReadValue(unsigned char block, int* value);                    // 20
int VmcMifareInitValue(unsigned char block, int value);                     // 21
int VmcMifareIncrement(unsigned char block, float value);                   // 22
int VmcMifareDecrement(unsigned char block, float value);                   // 23
int VmcMifareAuthKeyB(unsigned char a, unsigned char b, const unsigned char* key);  // 24
int VmcSwitchReader(int kind, int on);                                      // 25
int VmcIdentity(char* buffer);                                              // 26 (128)
int VmcPollMode(int mode);                                                  // 27
int VmcPresence();                                                          // 28
int VmcBeep(int times);                                                     // 29
int VmcReadTracksLong(char* t1, int* n1, char* t2, int* n2, char* t3, int* n3);  // 30 (512 each)

}  // extern "C"

// Layout of the activation record.
constexpr int kVmcRecordSize = 579;
constexpr int kVmcRecordAnswerLength = 66;
constexpr int kVmcRecordAnswer = 67;

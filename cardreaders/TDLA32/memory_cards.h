// Synchronous memory cards in the contact slot: the SLE4442 and SLE4428
// families (one implementation, driven by a table) and 24Cxx EEPROMs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tdla32 {

// What tells the two SLE families apart. Each operation's command byte is
// `base` + its offset; the requests' address and count fields have the
// family's width.
struct SleFamily {
  uint8_t base;               // 0x50 (SLE4442) or 0x60 (SLE4428)
  int addressBytes;           // 1 or 2 (LE)
  int maxAddress;             // highest read/write address accepted
  int maxCount;               // highest read/write count accepted
  int codeBytes;              // security code length
  int protectEntries;         // protection bits: 32 or 1024
  int protectBytes;           // protection memory bytes in the reply: 4 or 128
  int protectFieldBytes;      // write-protect address/count width: 1 or 2
  bool readProtectMarkers;    // read-protect checks the reply's marker bytes
  int writeProtectMarkerCode;  // bad markers on a write-protect reply
  bool chainedMarkerCodeOnly;  // ...only on a chained request (else -100)
};

extern const SleFamily kSle4442;
extern const SleFamily kSle4428;

// Data bytes a write request carries before it must be chained: what is
// left of a single report's 25 data bytes after the address and count.
constexpr int SingleReportWriteData(int headerBytes) { return 25 - headerBytes; }

int SlePowerOn(const SleFamily& f, int handle, unsigned char* answer);
int SlePowerOff(const SleFamily& f, int handle);
int SleRead(const SleFamily& f, int handle, int address, int count, unsigned char* out);
int SleWrite(const SleFamily& f, int handle, int address, int count, const unsigned char* data);
int SleVerify(const SleFamily& f, int handle, const unsigned char* code);
int SleChange(const SleFamily& f, int handle, const unsigned char* code);
int SleReadProtect(const SleFamily& f, int handle, int start, int count, unsigned char* out);
int SleWriteProtect(const SleFamily& f, int handle, int address, int count, const unsigned char* data);
int SleReadCount(const SleFamily& f, int handle);

int EepromPowerOn(int handle, unsigned char* answer, int kind);
int EepromPowerOff(int handle, int kind);
int EepromRead(int handle, int address, int count, unsigned char* out, int kind);
int EepromWrite(int handle, int address, int count, const unsigned char* data, int kind);

}  // namespace tdla32

// The standard ID-card interface: open the reader, wait for a card, read its
// text fields and photo into IDCardInfo. Plain C exports (cdecl).
#pragma once

#include <w32/types.h>

#include <cstddef>

// The caller's record, zeroed before the call: text fields in the system
// code page (GBK) without terminators, each at most its size; the photo
// path in UTF-8.
struct IDCardInfo {
  char name[30];
  char sex[16];
  char nation[32];
  char birthDate[16];
  char address[70];
  char idNumber[36];
  char authority[30];
  char validFrom[16];
  char validTo[16];
  char photoPath[260];
};
static_assert(sizeof(IDCardInfo) == 522, "IDCardInfo is 522 bytes");
static_assert(offsetof(IDCardInfo, address) == 94 && offsetof(IDCardInfo, photoPath) == 262,
              "IDCardInfo field offsets");

// What a call answers when the reader library or its entry point is missing.
#define NOMIRA_MISSING (-99)

extern "C" {

// The reader's "open port" result; -99 without a reader library.
W32_EXPORT int OpenDevice();
// Closes the reader's port; always 0.
W32_EXPORT int CloseDevice();
// 0 when a card lies on the reader; the reader's answer otherwise.
W32_EXPORT int DetectIDCard();
// Reads the card: 0 with the record filled and the photo written below the
// documents folder (its path at photoPath); the reader's result otherwise,
// -1 for a null record.
W32_EXPORT int GetIDCardInfo(IDCardInfo* info);
// Not offered: do nothing and answer 0.
W32_EXPORT int PowerOn();
W32_EXPORT int PowerOff();
W32_EXPORT int SendApdu();

}  // extern "C"

// The decoded resident ID card: fixed 8-bit (GBK) text fields, the raw
// photo and its length, kept in a small arena below 2 GB so that a record's
// address fits the int handle callers hold (address - 1).
#pragma once

#include <cstddef>
#include <cstdint>

namespace wel32 {

struct DecodedIDCard {
  char name[32];
  char sex[32];
  char nation[32];
  char birth[32];
  char address[128];
  char idNumber[64];
  char department[32];
  char expireDay[64];
  uint8_t photo[1024];
  int32_t photoLength;
};
static_assert(sizeof(DecodedIDCard) == 1444, "the record's layout");

// Decodes an answer body of n bytes (header, text block, photo) into a
// zeroed record; false when it is shorter than 227 bytes. A photo that is
// incomplete or longer than the record's field is dropped (length 0).
bool DecodeIdRecord(const uint8_t* body, size_t n, DecodedIDCard* out);

// The arena: a fresh zeroed record, or null when the arena is full or
// cannot be mapped.
DecodedIDCard* AllocateIdCard();
// The live record an ID card handle names, or null.
DecodedIDCard* FindIdCard(int idHandle);
// Frees the record the handle names; unknown handles are ignored.
void FreeIdCard(int idHandle);
// The handle of a record: its address - 1.
int IdCardHandle(const DecodedIDCard* card);

// GB 3304 code of a Wel32 nation text, 0 when no name matches.
int NationIdOf(const char* nation);

}  // namespace wel32

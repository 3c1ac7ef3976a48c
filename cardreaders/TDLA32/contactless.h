// Contactless APDU exchanges and the ID card read, as the ID card readers
// use them.
#pragma once

#include <cstddef>

namespace tdla32 {

constexpr int kApduBudgetMs = 60000;
constexpr int kPollMs = 200;
// The record buffer the ID card readers give the read primitive; a reply
// that claims more is refused.
constexpr size_t kRecordBuffer = 1300;

// The ID card read into `out` (at most `capacity` bytes): the record
// length, -20 when the terminal refused or the reply claims more than
// fits, -12 when a report cannot be sent or read.
int ReadIdRecord(int handle, unsigned char* out, size_t capacity);

}  // namespace tdla32

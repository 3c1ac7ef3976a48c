// Replies of the frame-server protocol: a 12-byte ASCII body length, then
// records of (type, length m, m bytes of data), 32-bit little-endian.
#pragma once

#include <cstdint>
#include <vector>

namespace mvcam {
namespace tcp {

constexpr int kReplyLengthBytes = 12;
// Body buffers: the reader's holds the largest frame, a query's a small
// answer. Bodies are received in pieces of at most kReplyPieceBytes.
constexpr int kReaderBodyBytes = 3689600;
constexpr int kQueryBodyBytes = 1024;
constexpr int kReplyPieceBytes = 1024;

// Reply record types.
constexpr int32_t kSizeRecord = 0;
constexpr int32_t kJpegRecord = 1;
constexpr int32_t kCameraControlRecord = 3;
constexpr int32_t kVideoProcAmpRecord = 5;

// Longest texts the records may carry.
constexpr int kMaxSizeText = 11;
constexpr int kMaxValuesText = 127;

// The length field read as a decimal number (leading blanks and a sign
// allowed, digits up to the first other byte); 0 or less carries no record.
int ParseReplyLength(const char (&field)[kReplyLengthBytes]);

struct ReplyRecord {
  int32_t type;
  const char* data;
  int32_t length;
};

// Splits a body of `length` bytes into its records. False for a reply that
// does not hold together: a record whose header or data runs past the body,
// a negative record length, a size text longer than 11 or a values text
// longer than 127 characters. Nothing of such a reply is to be used.
bool SplitReplyRecords(const char* body, int length, std::vector<ReplyRecord>* records);

// A size text "W*H" read like atoi on both sides; a text without an
// asterisk gives its number for both.
void ParseSizeText(const ReplyRecord& record, int* width, int* height);

// "%d:%d:%d:%d:%d:%d": writes the numbers the text carries, in order, and
// leaves the rest of `values` as it was.
void ParseSixValues(const ReplyRecord& record, int (&values)[6]);

}  // namespace tcp
}  // namespace mvcam

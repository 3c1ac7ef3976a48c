/*
 * Turns the raw bytes of a reply into checked records and numbers. The length text tells how large
 * the body is, SplitReplyRecords cuts the body up, and the two text parsers read single records.
 * Those parsers copy without checking, so a record must have passed the splitter under its own
 * type first. Records point into the body and own nothing, so the body must outlive them.
 */
#include "capture/tcp/frame_reply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mvcam {
namespace tcp {
namespace {

int32_t GetInt(const char* at) {
  uint32_t v = 0;
  // The unsigned cast keeps a byte above 0x7F from spreading its sign over the higher bytes. Bytes
  // 10 02 00 00 in hex give 528.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(at[i]);
  return static_cast<int32_t>(v);
}

}  // namespace

int ParseReplyLength(const char (&field)[kReplyLengthBytes]) {
  char text[kReplyLengthBytes + 1];
  std::memcpy(text, field, kReplyLengthBytes);
  // The field may fill all 12 bytes without a terminator.
  text[kReplyLengthBytes] = 0;
  // strtol, not atoi: a number past the int range must not wrap into a
  // small length.
  long value = std::strtol(text, nullptr, 10);
  if (value > 0x7FFFFFFFL) return 0x7FFFFFFF;
  if (value < 0) return 0;
  return static_cast<int>(value);
}

bool SplitReplyRecords(const char* body, int length, std::vector<ReplyRecord>* records) {
  records->clear();
  // 64-bit offsets: a record length near the int limit must not wrap.
  int64_t at = 0;
  while (at < length) {
    if (at + 8 > length) return false;
    ReplyRecord r{GetInt(body + at), body + at + 8, GetInt(body + at + 4)};
    // A negative length is tested first, as it would pass the end check and move the offset
    // backwards.
    if (r.length < 0 || at + 8 + r.length > length) return false;
    // The text limits match the parsers' buffers, which have one more byte for the terminator.
    if (r.type == kSizeRecord && r.length > kMaxSizeText) return false;
    if ((r.type == kCameraControlRecord || r.type == kVideoProcAmpRecord) &&
        r.length > kMaxValuesText)
      return false;
    records->push_back(r);
    at += 8 + static_cast<int64_t>(r.length);
  }
  return true;
}

void ParseSizeText(const ReplyRecord& record, int* width, int* height) {
  char text[kMaxSizeText + 1] = {};
  std::memcpy(text, record.data, static_cast<size_t>(record.length));
  *width = std::atoi(text);
  const char* star = std::strchr(text, '*');
  *height = star ? std::atoi(star + 1) : *width;
}

void ParseSixValues(const ReplyRecord& record, int (&values)[6]) {
  char text[kMaxValuesText + 1] = {};
  std::memcpy(text, record.data, static_cast<size_t>(record.length));
  int read[6];
  int n = std::sscanf(text, "%d:%d:%d:%d:%d:%d", &read[0], &read[1], &read[2], &read[3], &read[4],
                      &read[5]);
  // An empty text makes sscanf return -1 and nothing is copied; "5:6" replaces the first two
  // values only.
  for (int i = 0; i < n && i < 6; ++i) values[i] = read[i];
}

}  // namespace tcp
}  // namespace mvcam

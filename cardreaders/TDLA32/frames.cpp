/*
 * Builds the reports that carry a command to the terminal and works out how many more a reply
 * needs. BuildRequest completes the logical frame, check byte included, before cutting it up, so
 * the check never covers report headers. BuildIrregularRequest fills its one report directly,
 * because its check may include header byte 1. No state is kept between calls.
 */
#include "frames.h"

namespace tdla32 {

std::vector<Report> BuildRequest(uint8_t command, const uint8_t* data, size_t size) {
  std::vector<uint8_t> frame;
  frame.reserve(size + 6);
  size_t length = size + 1;
  frame.push_back(0x08);
  frame.push_back(0x00);
  frame.push_back(static_cast<uint8_t>(length));
  frame.push_back(static_cast<uint8_t>(length >> 8));
  frame.push_back(command);
  frame.insert(frame.end(), data, data + size);
  uint8_t check = 0;
  for (uint8_t b : frame) check ^= b;
  frame.push_back(check);

  std::vector<Report> reports;
  for (size_t at = 0; at < frame.size(); at += 31) {
    Report r{};
    size_t piece = std::min<size_t>(31, frame.size() - at);
    for (size_t i = 0; i < piece; ++i) r[2 + i] = frame[at + i];
    // With 25 data bytes the frame is 31 bytes and fits one report marked 0x02; with 26 a second
    // report carries only the check byte.
    r[1] = at + piece == frame.size() ? 0x02 : 0x82;
    reports.push_back(r);
  }
  return reports;
}

Report BuildIrregularRequest(uint8_t command, uint8_t data) {
  Report r{};
  r[1] = 0x02;
  r[2] = 0x08;
  r[4] = command == 0x73 ? 0x02 : 0x01;  // power-off keeps the general length
  r[6] = command;
  r[7] = data;
  uint8_t check = 0;
  // Power-off and status check from byte 1; the ID read mode from byte 2.
  for (size_t i = command == 0x4F ? 2 : 1; i <= 7; ++i) check ^= r[i];
  r[8] = check;
  return r;
}

size_t ContinuationCount(size_t total, size_t firstCarries) {
  // Returning early also keeps the unsigned subtraction below from wrapping. For 100 bytes after
  // 27, (73 + 30) / 31 gives 3.
  if (total <= firstCarries) return 0;
  return (total - firstCarries + kContinuationData - 1) / kContinuationData;
}

}  // namespace tdla32

// The terminal's 33-byte feature-report frames.
//
// A request's logical frame is 0x08, 0x00, length (LE, command + data),
// command, data, check (XOR of everything before it). It travels in bytes
// 2..32 of as many reports as it needs, 31 bytes each; byte 1 is 0x82 on
// every report but the one carrying the check byte, which has 0x02.
//
// A reply's first report has byte 1 = 0x02 (all in this report) or 0x82
// (continued), byte 2 = 0x02, byte 3 = status, bytes 4-5 = length, data
// from byte 6; each continuation report carries 31 more data bytes in
// bytes 2..32.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tdla32 {

constexpr size_t kReportSize = 33;
using Report = std::array<uint8_t, kReportSize>;

constexpr size_t kFirstReplyData = 27;  // bytes 6..32
constexpr size_t kContinuationData = 31;  // bytes 2..32
constexpr size_t kMaxRequestData = 0xFFFE;  // the length field holds 1 + data

// The reports of a request by the general rule. `data` may be empty.
std::vector<Report> BuildRequest(uint8_t command, const uint8_t* data, size_t size);

// The three requests that depart from the rule (power-off 0x73 and status
// 0x77 check from byte 1; ID read mode 0x4F states length 1). One data byte.
Report BuildIrregularRequest(uint8_t command, uint8_t data);

// Continuation reports a chained reply of `total` data bytes needs after
// its first report: ceil((total - first) / 31), none when total <= first.
size_t ContinuationCount(size_t total, size_t firstCarries = kFirstReplyData);

}  // namespace tdla32

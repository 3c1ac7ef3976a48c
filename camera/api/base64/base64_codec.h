// Base64 of RFC 4648 (standard alphabet, "=" padding): encoding without
// line breaks, decoding that skips every character outside the alphabet
// (line breaks, spaces, padding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mvcam {

std::string EncodeBase64(const uint8_t* data, size_t length);
// Groups of four characters give three bytes; a last group of two or three
// characters gives one or two bytes, a lone character nothing.
std::vector<uint8_t> DecodeBase64(const char* text);

// Copies the kept text with its terminator into `buffer` of `size` bytes:
// 0, -4 without text or buffer, -5 when size is not above the length.
int CopyBase64Text(const std::string* text, char* buffer, int size);

}  // namespace mvcam

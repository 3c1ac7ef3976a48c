// The writing half of JBIG2 bilevel coding: an MQ arithmetic coder and a
// generic-region coder (template 0, nominal adaptive pixels, typical
// prediction) that wraps its result in a complete one-page file.
#pragma once

#include <cstdint>
#include <vector>

// A complete JBIG2 file (file header, page information, one immediate
// generic region, end of page, end of file) of a width x height page whose
// rows are `stride` bytes apart, most significant bit first, 1 = black.
// Empty when the sizes are not positive.
std::vector<uint8_t> CA_EncodeJbig2Page(const uint8_t* rows, int stride, int width, int height);

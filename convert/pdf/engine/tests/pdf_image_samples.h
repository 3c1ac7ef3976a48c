// Image data for the image tests, made by outside tools at test time.
#pragma once

#include <string>

namespace pdf_test {

// A width x height RGB picture of one colour as a JPEG 2000 codestream,
// written by opj_compress; empty when the tool fails.
std::string JpxOf(int width, int height, int r, int g, int b);

}  // namespace pdf_test

/*
 * Makes a one-colour JPEG 2000 picture by writing a binary PPM into a temporary directory, running
 * opj_compress over it and reading the codestream back as a string.
 */
#include "pdf_image_samples.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ck_test/test_env.h"

namespace pdf_test {

std::string JpxOf(int width, int height, int r, int g, int b) {
  const std::string dir = ck_test::MakeTempDir("jpx");
  {
    // The inner scope closes the stream, so the whole PPM is on disk before the tool reads it.
    std::ofstream ppm(dir + "/in.ppm", std::ios::binary);
    ppm << "P6\n" << width << " " << height << "\n255\n";
    for (int i = 0; i < width * height; ++i)
      ppm << static_cast<char>(r) << static_cast<char>(g) << static_cast<char>(b);
  }
  // One resolution level: small pictures allow no more.
  const std::string command = "opj_compress -i '" + dir + "/in.ppm' -o '" + dir + "/out.j2k' -n 1 >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  std::ifstream in(dir + "/out.j2k", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace pdf_test

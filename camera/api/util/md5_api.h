// The MD5 functions of advapi32, found by name once per process.
#pragma once

#include <w32/crypt.h>

#include <string>

namespace mvcam {

struct Md5Api {
  void (*init)(MD5_CTX*) = nullptr;
  void (*update)(MD5_CTX*, const unsigned char*, unsigned int) = nullptr;
  void (*final)(MD5_CTX*) = nullptr;
};

// Null when advapi32 or one of the three functions cannot be found.
const Md5Api* Md5Functions();

// 32 lower-case hex digits of a digest.
std::string Md5Hex(const unsigned char digest[16]);

}  // namespace mvcam

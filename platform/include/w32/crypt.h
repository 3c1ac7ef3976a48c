// MD5 in the shape advapi32 exports it (MD5Init, MD5Update, MD5Final with
// its MD5_CTX), computed by OpenSSL. Library code usually finds these through
// LoadLibrary("advapi32.dll") and GetProcAddress.
#pragma once

#include <w32/types.h>

struct MD5_CTX {
  ULONG i[2];               // bits hashed so far, low word first
  ULONG buf[4];             // the initial chaining values
  unsigned char in[64];     // unused: the running state lives with OpenSSL
  unsigned char digest[16]; // the result, after MD5Final
};
static_assert(sizeof(MD5_CTX) == 104, "Windows layout");

extern "C" {
// A context is tied to its address from MD5Init to MD5Final: hash in place,
// do not copy a context in between.
W32API void MD5Init(MD5_CTX* context);
W32API void MD5Update(MD5_CTX* context, const unsigned char* input, unsigned int length);
W32API void MD5Final(MD5_CTX* context);
}

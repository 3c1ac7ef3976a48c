// SM2 and SM3 through OpenSSL 3, in the text forms the PIN pad hands out.
#pragma once

#include <string>

namespace vm31k7 {

// A fresh key pair: private key as 64 hex digits, public key as 128 (x, y).
bool MakeSm2KeyPair(std::string* privateHex, std::string* publicHex);
// Decrypts hex of an SM2 cipher text (OpenSSL's DER form) with the private
// key given as hex; false for a bad key or cipher text.
bool Sm2Decrypt(const std::string& privateHex, const std::string& cipherHex, std::string* plain);
// Encrypts with a public key of 128 hex digits; hex of the cipher text.
bool Sm2Encrypt(const std::string& publicHex, const std::string& plain, std::string* cipherHex);
// Upper-case hex of the SM3 digest.
std::string Sm3Hex(const std::string& text);

}  // namespace vm31k7

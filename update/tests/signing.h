// Test helpers: an Ed25519 key pair and signed update descriptions.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace update_test {

struct KeyPair {
  std::string privateRaw;   // 32 bytes
  std::string publicBase64; // raw 32 bytes, base64
};

KeyPair MakeKeyPair();

using Entries = std::vector<std::pair<std::string, std::string>>;

// UpdateInfo.xml holding `entries` followed by their signature.
std::string SignedDescription(const Entries& entries, const KeyPair& key);

void WriteFile(const std::string& hostPath, const std::string& bytes);
std::string ReadFile(const std::string& hostPath);
bool Exists(const std::string& hostPath);

}  // namespace update_test

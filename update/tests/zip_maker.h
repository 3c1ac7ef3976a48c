// Test helper: a zip archive of named entries, names stored as given.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace update_test {

bool MakeZip(const std::string& hostPath,
             const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace update_test

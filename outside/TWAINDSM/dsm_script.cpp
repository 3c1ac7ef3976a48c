/*
 * Looks up settings in a loaded script, rescanning it on each call and caching nothing; step
 * checks go through Matches and HeadStartsWith, and lookups without a usable entry yield false,
 * empty or a default list.
 */
#include "dsm_script.h"

#include <cstdlib>

namespace twaindsm {
namespace {

// A prefix counts only when it ends at a boundary, so "DAT_X/MSG_S" does not match
// "DAT_X/MSG_SET", while "DAT_X" does.
bool HeadStartsWith(const std::string& head, const std::string& item) {
  if (head.compare(0, item.size(), item) != 0) return false;
  return head.size() == item.size() || head[item.size()] == ' ' || head[item.size()] == '/';
}

}  // namespace

bool DsmScript::Refuses(const std::string& head) const { return Matches("refuse", head); }

bool DsmScript::Matches(const char* key, const std::string& head) const {
  size_t slash = head.find('/');
  // Lets an item omit the data group: "DG_X/DAT_Y" is also tried as "DAT_Y".
  std::string withoutGroup = slash == std::string::npos ? head : head.substr(slash + 1);
  for (const std::string& line : script.All(key))
    for (const std::string& item : standin::SplitList(line))
      if (HeadStartsWith(head, item) || HeadStartsWith(withoutGroup, item)) return true;
  return false;
}

std::string DsmScript::NameFor(const std::string& device) const {
  for (const std::string& line : script.All("name")) {
    size_t bar = line.find('|');
    if (bar == std::string::npos) continue;
    if (standin::Trim(line.substr(0, bar)) == device) return standin::Trim(line.substr(bar + 1));
  }
  return {};
}

std::vector<double> DsmScript::Resolutions() const {
  std::vector<double> out;
  for (const std::string& item : script.List("resolutions")) {
    double v = std::atof(item.c_str());
    if (v > 0) out.push_back(v);
  }
  if (out.empty()) out = {100, 150, 200, 240, 300, 400, 600};
  return out;
}

std::vector<long> DsmScript::Numbers(const char* key) const {
  std::vector<long> out;
  // Base 0 reads "0x10" as 16 and "010" as 8; text without a number becomes 0.
  for (const std::string& item : script.List(key)) out.push_back(std::strtol(item.c_str(), nullptr, 0));
  return out;
}

}  // namespace twaindsm

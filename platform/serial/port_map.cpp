// The ComPortMap setting: which device each COM number names.
#include <w32/env.h>
#include <w32/serial.h>
#include <w32/unicode.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <map>
#include <set>

namespace w32 {
namespace serial {
namespace {

// The built-in ttyS0 to ttyS15 map to COM1 to COM16, so USB ports start just above them.
constexpr int kFirstUsbNumber = 17;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// stat follows links, so a link whose target is gone counts as missing.
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The lines of the setting file: "COMn = path [, friendly name]"; '#'
// starts a comment; malformed lines are skipped.
std::map<int, ComPort> ConfiguredPorts() {
  std::map<int, ComPort> ports;
  auto file = GetEnvironmentValue(L"W32_COM_PORTS");
  if (!file || file->empty()) return ports;
  std::ifstream in(WideToUtf8(*file));
  std::string line;
  while (std::getline(in, line)) {
    // With no '#' find returns npos and substr keeps the whole line. A '#' cuts the line wherever
    // it stands, so neither a path nor a name can contain one.
    line = Trim(line.substr(0, line.find('#')));
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    int n = ComNumberOf(Utf8ToWide(Trim(line.substr(0, eq))));
    if (n <= 0) continue;
    std::string rest = line.substr(eq + 1);
    // Only the first comma splits: "COM3 = /dev/ttyUSB0, Scale, left" gives the path /dev/ttyUSB0
    // and the name "Scale, left".
    size_t comma = rest.find(',');
    ComPort p;
    p.number = n;
    p.path = Trim(rest.substr(0, comma));
    if (comma != std::string::npos) p.friendlyName = Utf8ToWide(Trim(rest.substr(comma + 1)));
    // A later line for the same number replaces the earlier one.
    if (!p.path.empty()) ports[n] = p;
  }
  return ports;
}

std::vector<std::string> DevNames(const char* prefix) {
  std::vector<std::string> names;
  if (DIR* d = opendir("/dev")) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      // The bare prefix is left out, so a name always has something after it.
      if (name.rfind(prefix, 0) == 0 && name.size() > std::char_traits<char>::length(prefix))
        names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A built-in 8250 node names a real port only when the kernel bound a
// device to it.
bool HasHardware(const std::string& ttyName) {
  return Exists("/sys/class/tty/" + ttyName + "/device");
}

// Numbers are claimed in order of precedence: the setting file, then built-in ports, then USB
// ports. A device the file names is not listed again under an automatic number; the match is on
// the path text, not on the device behind it.
std::map<int, ComPort> AllPorts() {
  std::map<int, ComPort> ports = ConfiguredPorts();
  std::set<std::string> named;
  for (auto& [n, p] : ports) named.insert(p.path);
  for (const std::string& name : DevNames("ttyS")) {
    std::string digits = name.substr(4);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string path = "/dev/" + name;
    // Device numbers count from 0 and COM numbers from 1: ttyS0 is COM1.
    int n = std::stoi(digits) + 1;
    if (named.count(path) || ports.count(n) || !HasHardware(name)) continue;
    ports[n] = {n, path, {}};
  }
  std::vector<std::string> usb = DevNames("ttyACM");
  for (const std::string& name : DevNames("ttyUSB")) usb.push_back(name);
  std::sort(usb.begin(), usb.end());
  // Numbers are dealt out afresh on every call. With ttyACM0 and ttyUSB0 present they are COM17
  // and COM18; with ttyACM0 unplugged, ttyUSB0 becomes COM17. Numbers taken by earlier steps are
  // passed over.
  int next = kFirstUsbNumber;
  for (const std::string& name : usb) {
    std::string path = "/dev/" + name;
    if (named.count(path)) continue;
    while (ports.count(next)) ++next;
    ports[next] = {next, path, {}};
  }
  // ListPortInterfaces compares with this exact text to tell a default name from a given one, so
  // both places must change together.
  for (auto& [n, p] : ports)
    if (p.friendlyName.empty()) p.friendlyName = L"Communications Port (COM" + std::to_wstring(n) + L")";
  return ports;
}

}  // namespace

// Returns 0 for anything that is not a COM name, which also makes COM0 invalid. For "\\.\COM12:"
// the prefix and the colon are dropped and 12 is returned.
int ComNumberOf(std::wstring_view name) {
  auto sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (name.size() >= 4 && sep(name[0]) && sep(name[1]) && name[2] == L'.' && sep(name[3]))
    name.remove_prefix(4);
  if (!name.empty() && name.back() == L':') name.remove_suffix(1);
  // At most five digits can follow "COM", so the sum below stays under 100000 and cannot overflow.
  if (name.size() < 4 || name.size() > 8) return 0;
  if (std::towupper(name[0]) != L'C' || std::towupper(name[1]) != L'O' || std::towupper(name[2]) != L'M')
    return 0;
  int n = 0;
  for (wchar_t c : name.substr(3)) {
    if (c < L'0' || c > L'9') return 0;
    n = n * 10 + (c - L'0');
  }
  return n;
}

std::vector<ComPort> ListComPorts() {
  std::vector<ComPort> out;
  for (auto& [n, p] : AllPorts())
    if (Exists(p.path)) out.push_back(p);
  return out;
}

bool ComPortPath(int number, std::string* path) {
  // Unlike ListComPorts this does not check that the device exists; a configured port that is
  // unplugged is still found, and opening it reports the failure.
  auto ports = AllPorts();
  auto it = ports.find(number);
  if (it == ports.end()) return false;
  *path = it->second.path;
  return true;
}

}  // namespace serial
}  // namespace w32

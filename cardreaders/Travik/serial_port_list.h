// The list of usable serial ports: every port of the serial-port interface
// class that can be opened exclusively right now (ports in use anywhere,
// this process included, are left out), and the port numbers the
// component searches.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace travik {

struct SSerInfo {
  std::string strDevPath;       // "\\.\COM3"
  std::string strPortName;      // empty for ports of the interface list
  std::string strFriendlyName;  // "USB Serial (COM3)"
  int bUsbDevice = 0;
  std::string strPortDesc;
};

// The error raised when the list cannot be built.
class PortListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Fills `list` (cleared first); raises PortListError with the failing
// call's message. Only the device-interface branch exists on this system.
void EnumSerialPorts(std::vector<SSerInfo>& list);

// Step that follows the enumeration: drops entries whose device path does
// not open (`opens`), fills empty friendly names and descriptions, and cuts
// a description taken from a friendly name before its " (".
void FinishPortList(std::vector<SSerInfo>& list, const std::function<bool(const std::string&)>& opens);

// The port numbers, in list order, of the entries whose friendly name
// holds neither "QMB" nor "Qualcomm": the digits after the first "COM"
// (no "COM": the digits from the third character). `kept` sees each
// friendly name that stays.
std::vector<int> PortNumbers(const std::vector<SSerInfo>& list,
                             const std::function<void(const std::string&)>& kept);

}  // namespace travik

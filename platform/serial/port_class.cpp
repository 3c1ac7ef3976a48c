// The serial-port interface class of the device-setup enumeration: one
// interface per COM port of the map whose device exists. A port of the
// ComPortMap setting file shows its given name; a tty that udev knows
// (with a parent device: the built-in ports with hardware and the USB
// ports the map numbers) shows its model or driver; the bus comes from
// ID_BUS.
#include <w32/serial.h>
#include <w32/setupapi.h>
#include <w32/unicode.h>

#include <libudev.h>
#include <stdlib.h>

#include <cctype>
#include <memory>
#include <string>

namespace w32 {
namespace serial {
namespace {

// {86E0D1E0-8089-11D0-9CE4-08003E301F73}
constexpr GUID kComPortGuid = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

struct UdevInfo {
  std::string model;  // ID_MODEL, else the parent's driver
  std::string bus;    // ID_BUS
};

UdevInfo DescribeTty(const std::string& path) {
  UdevInfo info;
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return info;
  std::string sysname = real;
  free(real);
  if (sysname.rfind("/dev/", 0) != 0 || sysname.find('/', 5) != std::string::npos) return info;
  sysname = sysname.substr(5);
  std::unique_ptr<udev, udev*(*)(udev*)> context(udev_new(), udev_unref);
  if (!context) return info;
  std::unique_ptr<udev_device, udev_device*(*)(udev_device*)> dev(
      udev_device_new_from_subsystem_sysname(context.get(), "tty", sysname.c_str()), udev_device_unref);
  if (!dev) return info;
  udev_device* parent = udev_device_get_parent(dev.get());  // owned by dev
  if (const char* model = udev_device_get_property_value(dev.get(), "ID_MODEL")) info.model = model;
  if (info.model.empty() && parent)
    if (const char* driver = udev_device_get_driver(parent)) info.model = driver;
  if (const char* bus = udev_device_get_property_value(dev.get(), "ID_BUS")) info.bus = bus;
  return info;
}

std::wstring Upper(const std::string& text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Utf8ToWide(out);
}

std::vector<DeviceInterface> ListPortInterfaces() {
  std::vector<DeviceInterface> out;
  for (const ComPort& port : ListComPorts()) {
    const std::wstring com = L"COM" + std::to_wstring(port.number);
    const std::wstring defaultName = L"Communications Port (" + com + L")";
    UdevInfo info = DescribeTty(port.path);
    const bool named = port.friendlyName != defaultName;  // the setting file gave a name
    std::wstring name = named ? port.friendlyName : Utf8ToWide(info.model);
    if (name.empty()) name = L"Communications Port";
    DeviceInterface item;
    item.path = L"\\\\.\\" + com;
    item.description = name;
    item.friendlyName = name.find(L"(" + com + L")") == std::wstring::npos ? name + L" (" + com + L")" : name;
    item.enumerator = info.bus.empty() ? std::wstring(L"ACPI") : Upper(info.bus);
    out.push_back(std::move(item));
  }
  return out;
}

struct Registration {
  Registration() { RegisterInterfaceClass(kComPortGuid, ListPortInterfaces); }
} g_registration;

}  // namespace
}  // namespace serial
}  // namespace w32

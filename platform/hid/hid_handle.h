// What every backend's open device is: an IoObject (ReadFile reads input
// reports, WriteFile writes output reports) with the HidD calls on top.
// Results are Win32 error codes.
#pragma once

#include <w32/error.h>
#include <w32/fs.h>
#include <w32/hid_virtual.h>

#include <string>
#include <vector>

namespace w32 {
namespace hid {

class HidHandle : public IoObject {
 public:
  virtual Identity identity() const = 0;
  virtual DWORD SetFeature(const uint8_t* report, size_t length) = 0;
  virtual DWORD GetFeature(uint8_t* report, size_t length) = 0;
  virtual DWORD WriteOutput(const uint8_t* report, size_t length) = 0;
  virtual DWORD ReadInput(uint8_t* report, size_t length, DWORD milliseconds, DWORD* read) = 0;
  virtual DWORD FlushInput() = 0;

  DWORD Read(void* buffer, DWORD size, DWORD* done, OVERLAPPED*) override {
    return ReadInput(static_cast<uint8_t*>(buffer), size, INFINITE, done);
  }
  DWORD Write(const void* data, DWORD size, DWORD* done, OVERLAPPED*) override {
    DWORD err = WriteOutput(static_cast<const uint8_t*>(data), size);
    *done = err == ERROR_SUCCESS ? size : 0;
    return err;
  }
};

// One interface a backend lists.
struct Found {
  std::wstring path;
  Identity identity;
};

// A backend: lists its devices and opens the ones whose instance text it
// owns (the third '#' field of the path).
class Backend {
 public:
  virtual ~Backend() = default;
  virtual std::vector<Found> List() = 0;
  virtual bool Owns(const std::wstring& instance) const = 0;
  virtual DWORD Open(const std::wstring& instance, DWORD access, DWORD share,
                     std::shared_ptr<IoObject>* object) = 0;
  // The host device behind an instance, for messages.
  virtual std::string NodeOf(const std::wstring& instance) const = 0;
};

// The three backends (virtual_backend.cpp, socket_backend.cpp, hidraw_backend.cpp).
Backend& VirtualBackend();
Backend& SocketBackend();
Backend& HidrawBackend();

// "\\?\hid#vid_xxxx&pid_yyyy#<instance>#{hid class guid}".
std::wstring MakePath(uint16_t vendor, uint16_t product, const std::wstring& instance);
// The instance field of a HID path; false for a path that is no HID path.
bool InstanceOf(std::wstring_view path, std::wstring* instance);

// Win32 code for a device status.
DWORD ErrorOf(Status status);
Deadline CallDeadline();

}  // namespace hid
}  // namespace w32

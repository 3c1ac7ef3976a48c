// IoObject defaults, the device name space of CreateFile and the NUL
// device.
#include <w32/error.h>
#include <w32/fs.h>

#include "fs/device_names.h"

#include <mutex>
#include <vector>

namespace w32 {

// Gives IoObject its refusing defaults and decides which names CreateFile treats as devices.
// IsDeviceName sorts names from plain files; OpenDevice answers NUL itself and offers other names
// to the registered openers in registration order. The opener list is shared by the whole process
// under g_openersMutex, so an opener has to be registered before the open that needs it.
IoObject::~IoObject() = default;

DWORD IoObject::Read(void*, DWORD, DWORD* done, OVERLAPPED*) {
  *done = 0;
  return ERROR_INVALID_FUNCTION;
}

DWORD IoObject::Write(const void*, DWORD, DWORD* done, OVERLAPPED*) {
  *done = 0;
  return ERROR_INVALID_FUNCTION;
}

DWORD IoObject::Flush() { return ERROR_SUCCESS; }
DWORD IoObject::FileType() const { return FILE_TYPE_CHAR; }

namespace {

// Reads nothing, swallows every write.
class NullDevice : public IoObject {
 public:
  DWORD Read(void*, DWORD, DWORD* done, OVERLAPPED*) override {
    *done = 0;
    return ERROR_SUCCESS;
  }
  DWORD Write(const void*, DWORD size, DWORD* done, OVERLAPPED*) override {
    *done = size;
    return ERROR_SUCCESS;
  }
};

std::mutex g_openersMutex;
// The vector is allocated once and not freed, so it outlives static destructors at exit. Hold
// g_openersMutex while using the reference.
std::vector<DeviceOpener>& Openers() {
  static auto* openers = new std::vector<DeviceOpener>();
  return *openers;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'a' && x <= L'z') x -= 32;
    if (y >= L'a' && y <= L'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

bool IsDriveLetterPath(std::wstring_view rest) {
  return rest.size() >= 2 && rest[1] == L':' &&
         ((rest[0] >= L'a' && rest[0] <= L'z') || (rest[0] >= L'A' && rest[0] <= L'Z'));
}

}  // namespace

void RegisterDeviceOpener(DeviceOpener opener) {
  std::lock_guard<std::mutex> lock(g_openersMutex);
  Openers().push_back(std::move(opener));
}

namespace fs {

bool IsDeviceName(std::wstring_view name) {
  auto sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (name.size() >= 4 && sep(name[0]) && sep(name[1]) && (name[2] == L'.' || name[2] == L'?') &&
      sep(name[3])) {
    // "\\?\C:\x" is a long file name, not a device.
    return !(name[2] == L'?' && IsDriveLetterPath(name.substr(4)));
  }
  // Serial lines by their host path go to the serial opener: /dev/tty and
  // a letter (ttyS0, ttyUSB0, ttyACM0, not the consoles tty1 or tty
  // itself), ptys, /dev/serial/ links and rfcomm.
  if (name.size() > 8 && name.substr(0, 8) == L"/dev/tty" &&
      ((name[8] >= L'A' && name[8] <= L'Z') || (name[8] >= L'a' && name[8] <= L'z')))
    return true;
  for (std::wstring_view tty : {L"/dev/pts/", L"/dev/serial/", L"/dev/rfcomm"})
    if (name.substr(0, tty.size()) == tty) return true;
  std::wstring_view base = name;
  // A trailing colon is optional: "COM1:" is tested as "COM1".
  if (!base.empty() && base.back() == L':') base.remove_suffix(1);
  if (EqualsNoCase(base, L"NUL") || EqualsNoCase(base, L"CON")) return true;
  // Only digits may follow the prefix, so "COM10" is a device while "COM1.txt" and a bare "COM"
  // remain file names.
  if (base.size() >= 4 && (EqualsNoCase(base.substr(0, 3), L"COM") || EqualsNoCase(base.substr(0, 3), L"LPT"))) {
    for (wchar_t c : base.substr(3))
      if (c < L'0' || c > L'9') return false;
    return true;
  }
  return false;
}

DWORD OpenDevice(std::wstring_view name, DWORD access, DWORD share, DWORD flags,
                 std::shared_ptr<IoObject>* object) {
  std::wstring_view base = name;
  if (base.size() >= 4 && base[2] == L'.') base.remove_prefix(4);
  if (!base.empty() && base.back() == L':') base.remove_suffix(1);
  if (EqualsNoCase(base, L"NUL")) {
    *object = std::make_shared<NullDevice>();
    return ERROR_SUCCESS;
  }
  std::vector<DeviceOpener> openers;
  {
    // The list is copied under the lock and the openers run after it is released, so an opener may
    // itself call RegisterDeviceOpener without deadlock.
    std::lock_guard<std::mutex> lock(g_openersMutex);
    openers = Openers();
  }
  for (auto& opener : openers) {
    DWORD err = opener(name, access, share, flags, object);
    // ERROR_FILE_NOT_FOUND means "not my name" and passes the search on; any other code, success
    // included, ends it.
    if (err != ERROR_FILE_NOT_FOUND) return err;
  }
  return ERROR_FILE_NOT_FOUND;
}

}  // namespace fs
}  // namespace w32

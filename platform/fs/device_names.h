// Device names that CreateFile hands to the device openers instead of the
// file system.
#pragma once

#include <w32/fs.h>

#include <memory>
#include <string_view>

namespace w32 {
namespace fs {

bool IsDeviceName(std::wstring_view name);
DWORD OpenDevice(std::wstring_view name, DWORD access, DWORD share, DWORD flags,
                 std::shared_ptr<IoObject>* object);

}  // namespace fs
}  // namespace w32

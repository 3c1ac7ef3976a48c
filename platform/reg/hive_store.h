// The hive files under $W32_ROOT/registry: each read or change works on a
// fresh copy of the file, under the hive's file lock.
#pragma once

#include "reg/hive.h"

#include <functional>

namespace w32 {
namespace reg {

enum class HiveId { kLocalMachine, kCurrentUser };

// Runs `work` on the hive. With `write`, the hive is written back whole
// when `work` answers ERROR_SUCCESS; a hive that cannot be written gives
// ERROR_ACCESS_DENIED and leaves the file as it was.
LONG WithHive(HiveId id, bool write, const std::function<LONG(Hive&)>& work);

}  // namespace reg
}  // namespace w32

// The line rate of a tty as a plain number. Kept apart because the
// kernel's arbitrary-rate structures clash with <termios.h>.
#pragma once

#include <cstdint>

namespace w32 {
namespace serial {

// Sets both directions to `baud` (> 0): a rate of the termios table through
// its code, any other through BOTHER. False with errno set.
bool SetLineSpeed(int fd, uint32_t baud);
// The output rate; false with errno set.
bool GetLineSpeed(int fd, uint32_t* baud);

}  // namespace serial
}  // namespace w32

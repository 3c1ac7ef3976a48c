// Line rates through TCGETS2/TCSETS2, which carry the rate as a number.
#include "serial/line_speed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace w32 {
namespace serial {
namespace {

struct Rate {
  uint32_t baud;
  speed_t code;
};

constexpr Rate kRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}};

}  // namespace

bool SetLineSpeed(int fd, uint32_t baud) {
  struct termios2 t;
  // Starts from the current settings so that only the rate changes; SerialPort::SetState relies on
  // this when it calls here after tcsetattr.
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  // The input rate code is the same bit field shifted up by IBSHIFT, so both copies are cleared
  // before new codes are or-ed in.
  t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  // BOTHER stays unless the table has the rate: 9600 becomes B9600, while 250000 keeps BOTHER and
  // is taken from the numeric fields below.
  speed_t code = BOTHER;
  for (const Rate& r : kRates)
    if (r.baud == baud) code = r.code;
  t.c_cflag |= code | (code << IBSHIFT);
  t.c_ispeed = t.c_ospeed = baud;
  return ioctl(fd, TCSETS2, &t) == 0;
}

bool GetLineSpeed(int fd, uint32_t* baud) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  *baud = t.c_ospeed;
  return true;
}

}  // namespace serial
}  // namespace w32

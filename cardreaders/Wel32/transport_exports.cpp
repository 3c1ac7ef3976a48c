// Opening and closing readers, the raw command exports and the hex helpers.
#include "command.h"
#include "exports.h"
#include "frame.h"
#include "ports.h"

using namespace wel32;

namespace {

// The shared port table is set up when the library is loaded.
struct Attach {
  // The constructor of the global g_attach runs during static initialization, so the table is
  // attached before a caller can reach an export.
  Attach() { AttachSharedTable(); }
} g_attach;

}  // namespace

// Ports 100 to 117 select USB terminals 180 to 197, and the baud rate is not used for them. Other
// numbers are zero based serial ports: 0 opens COM1 and 9 opens COM10. The device prefix in the
// path is what lets Windows open COM10 and above.
WEL32_API int dc_init(int port, int baud) {
  if (port >= 100 && port <= 117) return OpenUsbTerminal(port + 80);
  std::string path = "\\\\.\\COM" + std::to_string(port + 1);
  return OpenSerialPort(path.c_str(), baud);
}

WEL32_API int dc_exit(int handle) { return DC_exit_comm(handle); }

WEL32_API int DC_init_comm(const char* path, int baud) { return OpenSerialPort(path, baud); }

WEL32_API int DC_exit_comm(int handle) { return ClosePort(handle); }

WEL32_API int DC_CardReader_Open(int* handle, const char* portName) { return OpenByName(handle, portName); }

WEL32_API int DC_CardReader_Close(int handle) { return CloseByName(handle); }

WEL32_API int DC_command(int handle, int command, const unsigned char* data, int length, unsigned char* reply,
                         int* replyLength) {
  // Null data is accepted only with length 0. The sign is checked before the cast to size_t, which
  // would make a negative length huge.
  if (length < 0 || (length > 0 && !data)) return -1;
  return Command(handle, static_cast<uint8_t>(command), data, static_cast<size_t>(length), reply, replyLength);
}

WEL32_API int DC_command_2(int handle, int command, const unsigned char* data, int length,
                           unsigned char* reply, int* replyLength) {
  return DC_command(handle, command, data, length, reply, replyLength);
}

// The result is the number of bytes written, n, or 0 for bad arguments or text that does not
// decode.
WEL32_API int a_hex(const char* text, unsigned char* bytes, int n) {
  if (!text || !bytes || n <= 0) return 0;
  return DecodeHex(text, static_cast<size_t>(n), bytes) ? n : 0;
}

// The result counts characters: 3 bytes give 6. No terminator is added here, so a caller who wants
// a C string must place it at text[2 * n].
WEL32_API int hex_a(const unsigned char* bytes, char* text, int n) {
  if (!bytes || !text || n <= 0) return 0;
  EncodeHex(bytes, static_cast<size_t>(n), text);
  return 2 * n;
}

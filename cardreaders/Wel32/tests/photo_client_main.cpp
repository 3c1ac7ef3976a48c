// A process that reads a card of its own (a terminal plugged into its own
// HID backend, the card's picture chosen by seed) and exports the photo
// again and again, for the test of two processes exporting at once.
//
//   wel32_photo_client <libWel32.so> <seed> <rounds>
// Prints "ok <rounds>" when every bitmap was the card's own, else
// "mismatch <round>" or "fail <step>".
#include "exports.h"

#include <wel32_sim/terminal.h>
#include <wel32_sim/transports.h>

#include <w32/hid_virtual.h>

#include "card_photo.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int seed = std::atoi(argv[2]), rounds = std::atoi(argv[3]);
  auto terminal = std::make_shared<wel32sim::Terminal>();
  terminal->Edit([&](wel32sim::State& s, wel32sim::Faults&) { s.idCard.picture = card_photo::SamplePicture(seed); });
  int plugged = w32::hid::PlugVirtualDevice(std::make_shared<wel32sim::HidTerminal>(terminal, 0x7003, 64));
  void* lib = dlopen(argv[1], RTLD_NOW);
  if (!lib) {
    std::printf("fail load %s\n", dlerror());
    return 3;
  }
  auto open = reinterpret_cast<decltype(&DC_CardReader_Open)>(dlsym(lib, "DC_CardReader_Open"));
  auto start = reinterpret_cast<decltype(&DC_start_i_d)>(dlsym(lib, "DC_start_i_d"));
  auto photo = reinterpret_cast<decltype(&DC_i_d_query_photo_bmp_buffer)>(dlsym(lib, "DC_i_d_query_photo_bmp_buffer"));
  auto end = reinterpret_cast<decltype(&DC_end_i_d)>(dlsym(lib, "DC_end_i_d"));
  int handle = 0;
  if (open(&handle, "AUTO") != 0) {
    std::printf("fail open\n");
    return 1;
  }
  int id = start(handle);
  if (id == -1) {
    std::printf("fail start\n");
    return 1;
  }
  std::vector<uint8_t> want = card_photo::ToBitmapFile(card_photo::SamplePicture(seed));
  std::vector<unsigned char> got(want.size() + 16);
  for (int i = 0; i < rounds; ++i) {
    int size = static_cast<int>(got.size());
    if (photo(id, got.data(), &size) != 0 || size != static_cast<int>(want.size()) ||
        !std::equal(want.begin(), want.end(), got.begin())) {
      std::printf("mismatch %d\n", i);
      return 1;
    }
  }
  end(id);
  w32::hid::UnplugVirtualDevice(plugged);
  std::printf("ok %d\n", rounds);
  return 0;
}

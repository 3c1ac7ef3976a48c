// Arbitrary friendly names and device library outputs through the
// component's own code: port numbers and list finishing from names, track
// fills from buffers without terminators, answers with lengths past their
// records.
#include "component.h"
#include "outside_libraries.h"
#include "serial_port_list.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // Names: the input cut at zero bytes.
  std::vector<travik::SSerInfo> list;
  std::string current;
  for (size_t i = 0; i < size && list.size() < 16; ++i) {
    if (data[i] == 0) {
      list.push_back({"\\\\.\\COM1", "", current, 0, ""});
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  list.push_back({"\\\\.\\COM2", current.substr(0, 8), current, 0, ""});
  travik::PortNumbers(list, nullptr);
  travik::FinishPortList(list, [](const std::string& path) { return path.size() % 2 == 0; });

  // Track buffers exactly as large as the library's, filled to the brim.
  std::vector<char> t1(80), t2(80), t3(130);
  for (size_t i = 0; i < t1.size(); ++i) t1[i] = static_cast<char>(data[i % size] | 1);
  for (size_t i = 0; i < t2.size(); ++i) t2[i] = static_cast<char>(data[(i + 1) % size] | 1);
  for (size_t i = 0; i < t3.size(); ++i) t3[i] = static_cast<char>(data[(i + 2) % size] | 1);
  MagTracks tracks{};
  tracks.mask = data[0] % 10;
  const char* texts[3] = {t1.data(), t2.data(), t3.data()};
  const size_t sizes[3] = {t1.size(), t2.size(), t3.size()};
  travik::FillTracksByMask(&tracks, texts, sizes);

  // An activation record whose answer length byte says anything.
  std::vector<unsigned char> record(travik::kActivationRecordSize);
  for (size_t i = 0; i < record.size(); ++i) record[i] = data[i % size];
  travik::PutHexTrack(&tracks.track[0], record.data() + travik::kActivationAnswer,
                      record[travik::kActivationAnswerLength]);
  int length;
  std::memcpy(&length, data, sizeof length);
  std::vector<unsigned char> atr(128, 0xA5);
  travik::PutHexTrack(&tracks.track[1], atr.data(), length < 0 || length > 128 ? 128 : length);
  return 0;
}

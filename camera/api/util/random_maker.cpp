/*
 * Turns a seed and the clock's milliseconds into integers, decimals, characters and strings.
 * MakeDouble scales its bounds and passes them to MakeInt, while MakeChar and MakeString pick from
 * a list built by Candidates; both routes end in Draw unless there is just one possible value. The
 * Make methods return 0 on success and 1 on refused arguments, and a refusal leaves the output
 * untouched. No generator state outlives a draw.
 */
#include "api/util/random_maker.h"

#include <chrono>
#include <cstdint>

namespace mvcam {
namespace {

// The C runtime's generator, one draw after seeding.
int SeedAndDraw(uint32_t seed) {
  // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Seed 0 leaves 2531011,
  // and its upper bits give 38.
  uint32_t state = seed * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

}  // namespace

int LocalMilliseconds() {
  // Zones differ from UTC by whole minutes, so the milliseconds are those of
  // the local time too.
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
}

int RandomMaker::Draw(int seed) const {
  int r1 = SeedAndDraw(static_cast<uint32_t>(seed));
  int r2 = SeedAndDraw(static_cast<uint32_t>(clock_()));
  return SeedAndDraw(static_cast<uint32_t>(r1 + r2));
}

int RandomMaker::MakeInt(int minimum, int maximum, int& result, int seed) const {
  // Refusing a negative minimum also keeps the span below within 2^31.
  if (minimum > maximum || minimum < 0) return 1;
  if (minimum == maximum) {
    result = minimum;
    return 0;
  }
  // 0 to 2147483647 spans 2147483648 values, one too many for an int, hence 64 bits. A draw ends
  // at 32767, so a wider span yields at most minimum + 32767.
  int64_t span = static_cast<int64_t>(maximum) - minimum + 1;
  result = static_cast<int>(minimum + Draw(seed) % span);
  return 0;
}

int RandomMaker::MakeDouble(int decimalDigits, double& result, double minimum, double maximum, int seed) const {
  // The cast turns a negative digit count into a huge one, so a single comparison refuses both -1
  // and 11.
  if (maximum < minimum || static_cast<unsigned>(decimalDigits) > 10 || maximum > 2147483647.0) return 1;
  uint32_t scale = 1;  // in 32 bits, as the count is: 10 digits give 1410065408
  for (int i = 0; i < decimalDigits; ++i) scale *= 10u;
  // With 2 digits, 0.5 to 0.6 becomes 50 to 60; a drawn 57 comes back as 0.57.
  double low = minimum * scale, high = maximum * scale;
  // A scaled bound outside the int range has no integer to draw from.
  if (low < -2147483648.0 || low >= 2147483648.0 || high < -2147483648.0 || high >= 2147483648.0) return 1;
  int drawn = 0;
  if (MakeInt(static_cast<int>(low), static_cast<int>(high), drawn, seed) != 0) return 1;
  result = static_cast<double>(drawn) / scale;
  return 0;
}

std::string RandomMaker::Candidates(int sets) {
  std::string list;
  if (sets & 1)
    for (char c = 'A'; c <= 'Z'; ++c) list += c;
  if (sets & 2)
    for (char c = 'a'; c <= 'z'; ++c) list += c;
  if (sets & 4)
    for (char c = '0'; c <= '9'; ++c) list += c;
  if (sets & 8) {
    for (int c = 33; c <= 126; ++c) {
      bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (!alnum) list += static_cast<char>(c);
    }
  }
  return list;
}

char RandomMaker::Pick(const std::string& candidates, int seed) const {
  if (candidates.size() == 1) return candidates[0];
  // A draw of 286 over ten digits picks index 6.
  return candidates[static_cast<size_t>(Draw(seed)) % candidates.size()];
}

int RandomMaker::MakeChar(int sets, char& result, int seed) const {
  std::string list = Candidates(sets);
  if (list.empty()) return 1;
  result = Pick(list, seed);
  return 0;
}

template <class Ch>
int RandomMaker::MakeStringOf(int count, int sets, Ch* output, bool repeat) const {
  std::string list = Candidates(sets);
  if (repeat && list.empty()) return 1;
  // A null output is accepted only when there is nothing to write.
  if (!output) return count < 1 ? 0 : 1;
  char previous = 0;
  for (int i = 0; i < count; ++i) {
    if (list.empty()) break;  // without repetition the sets ran out
    // Within one millisecond a constant seed would repeat the same draw, so the previous character
    // and the position vary it: after '6' (code 54) the second seed is 55.
    int seed = i == 0 ? 0 : static_cast<unsigned char>(previous) + i;
    char c = Pick(list, seed);
    output[i] = static_cast<Ch>(c);
    previous = c;
    // The candidates are distinct, so this removes exactly the picked one.
    if (!repeat) list.erase(list.find(c), 1);
  }
  return 0;
}

int RandomMaker::MakeString(int count, int sets, char* output, bool repeat) const {
  return MakeStringOf(count, sets, output, repeat);
}

int RandomMaker::MakeString(int count, int sets, wchar_t* output, bool repeat) const {
  return MakeStringOf(count, sets, output, repeat);
}

}  // namespace mvcam

// The number texts of one page of converted text (200 text objects, each a
// CTM, a boundary, X, Y and 30-value DeltaX and DeltaY lists) written by the
// OFD codecs, beside the same texts printed with snprintf("%.4f") and
// shortened afterwards. Aim: ours well under the printf side.
#include <benchmark/benchmark.h>
#include <ck_bench/side_by_side.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ofd/ofd_codecs.h"

namespace {

// An object has 6 + 4 + 1 + 1 + 30 + 30 = 72 numbers, so one pass over the page formats 14400 of
// them on either side.
constexpr int kObjects = 200, kGlyphs = 30;

struct TextObject {
  CCA_Matrix ctm{0.3528f, 0, 0, 0.3528f, 0, 0};
  CCA_RectF box;
  float x = 0, y = 0;
  CCA_ArrayTemplate<float> dx, dy;
};

// The seed is fixed, so repeated runs of the same binary format the same values.
std::vector<TextObject> Page() {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> advance(3.0f, 9.0f), place(10.0f, 200.0f);
  std::vector<TextObject> page(kObjects);
  for (TextObject& object : page) {
    object.box = CCA_RectF(place(random), place(random), place(random) + 20, place(random) + 4);
    object.y = 7.5709f;
    // Every dy is 0 and x keeps its 0, so the page mixes the shortest possible number with values
    // that need decimals.
    for (int i = 0; i < kGlyphs; ++i) {
      object.dx.Add(advance(random));
      object.dy.Add(0);
    }
  }
  return page;
}

// The 64 bytes hold any finite float: the largest has 39 digits before the point, which with sign,
// separator, point and four decimals makes 46 characters. The separator precedes each value but
// the first, so 1.5 and 2 give "1.5000 2.0000" before the zeros are stripped.
std::string Printed(const float* values, int count) {
  std::string text;
  char one[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(one, sizeof one, i ? " %.4f" : "%.4f", static_cast<double>(values[i]));
    text += one;
  }
  CCA_String shortened(text.c_str());
  shortened.StripTrailingZeros();
  return std::string(shortened.GetCStr(), static_cast<size_t>(shortened.GetLength()));
}

void BM_PageNumberTexts(benchmark::State& state) {
  const std::vector<TextObject> page = Page();
  // Both sides add their text lengths here, and DoNotOptimize at the end uses the sum, so the
  // compiler can't discard the formatting as unused.
  size_t bytes = 0;
  ck_bench::Compare(
      state,
      [&] {
        for (const TextObject& o : page) {
          bytes += FormatCTM(o.ctm).GetLength() + FormatBox(o.box).GetLength();
          bytes += FormatNumber(o.x).GetLength() + FormatNumber(o.y).GetLength();
          bytes += FormatFloatArray(o.dx, false).GetLength() + FormatFloatArray(o.dy, false).GetLength();
        }
      },
      [&] {
        for (const TextObject& o : page) {
          const float ctm[] = {o.ctm.a, o.ctm.b, o.ctm.c, o.ctm.d, o.ctm.e, o.ctm.f};
          // The box is printed as left, top, width and height, not as four edges: edges 10, 20,
          // 40, 30 give 10 20 30 10.
          const float box[] = {o.box.left, o.box.top, o.box.right - o.box.left, o.box.bottom - o.box.top};
          bytes += Printed(ctm, 6).size() + Printed(box, 4).size();
          bytes += Printed(&o.x, 1).size() + Printed(&o.y, 1).size();
          bytes += Printed(o.dx.GetData(), o.dx.GetSize()).size() + Printed(o.dy.GetData(), o.dy.GetSize()).size();
        }
      },
      "printf_ms");
  benchmark::DoNotOptimize(bytes);
}

BENCHMARK(BM_PageNumberTexts)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// A dense page (about 20000 paths, 4000 text lines with kerning, 500 clips
// and a form drawn 1000 times) run into its object list by OpenPage. The
// time per page and objects per second are the figures to watch.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pdf/engine/pdf_page.h"
#include "pdf/engine/tests/pdf_writer.h"

namespace {

std::string DenseContent() {
  std::string s;
  for (int i = 0; i < 20000; ++i) {
    // The triangles stand in 40 rows of 500, one unit apart: i = 501 starts at (1, 1). Every third
    // one, from i = 0, sets a line width and is stroked, which makes 6667 strokes and 13333 fills.
    int x = i % 500, y = i / 500;
    s += std::to_string(x) + " " + std::to_string(y) + " m " +
         std::to_string(x + 3) + " " + std::to_string(y) + " l " +
         std::to_string(x + 3) + " " + std::to_string(y + 3) + " l h " +
         (i % 3 ? "f\n" : "0.5 w S\n");
  }
  // Q restores the clip saved by q. Without the pair each new clip would be intersected with all
  // those before it.
  for (int i = 0; i < 500; ++i)
    s += "q 0 0 " + std::to_string(100 + i) + " 700 re W n 0 0 5 5 re f Q\n";
  s += "BT /F1 9 Tf 12 TL 20 780 Td\n";
  for (int i = 0; i < 4000; ++i)
    s += "[(The quick brown) -120 (fox jumps over the lazy dog) 80 (.)] TJ T*\n";
  s += "ET\n";
  for (int i = 0; i < 1000; ++i)
    s += "q 1 0 0 1 " + std::to_string(i % 400) + " 10 cm /X Do Q\n";
  return s;
}

// The objects refer to one another by their place in this list, counted from 1: the page is 3, its
// content 4 and the form 5. Inserting one in the middle means renumbering the references. /Length
// counts the stream's bytes without the line break before endstream.
std::string DensePdf() {
  std::string content = DenseContent();
  std::string form = "0 0 m 5 5 l S 1 0 0 rg 0 0 2 2 re f";
  return pdf_test::WritePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources "
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
      ">> >> /XObject << /X 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
          content + "\nendstream",
      "<< /Subtype /Form /BBox [0 0 10 10] /Length " +
          std::to_string(form.size()) + " >>\nstream\n" + form +
          "\nendstream",
  });
}

// A form counts as one object plus whatever it holds, at any depth, and again for each use: three
// objects, one of them a form with two inside, give 5.
size_t CountObjects(const pdf_engine::ObjectList& list) {
  size_t n = list.size();
  for (const auto& obj : list)
    if (obj->form) n += CountObjects(obj->form->objects);
  return n;
}

void BM_OpenDensePage(benchmark::State& state) {
  pdf_engine::InitLibrary(nullptr);
  std::string bytes = DensePdf();
  int error = 0;
  auto doc = pdf_engine::LoadMemDocument(bytes.data(), bytes.size(), nullptr,
                                         &error);
  if (!doc) {
    state.SkipWithError("document did not open");
    return;
  }
  size_t objects = 0;
  for (auto _ : state) {
    auto page = pdf_engine::OpenPage(*doc, 0);
    // A page that fails to open gives a count of 0 and the loop goes on.
    objects = page ? CountObjects(page->objects) : 0;
    benchmark::DoNotOptimize(page);
  }
  state.counters["objects"] = static_cast<double>(objects);
  // kIsRate divides the value by the elapsed time, so the count is first multiplied by the
  // iterations: 25000 objects in 10 iterations over 2 seconds show as 125000 per second.
  state.counters["objects_per_s"] = benchmark::Counter(
      static_cast<double>(objects) * state.iterations(),
      benchmark::Counter::kIsRate);
  // The document has to go before the library that it belongs to is shut down; left to its
  // destructor, it would be released afterwards.
  doc.reset();
  pdf_engine::DestroyLibrary();
}
BENCHMARK(BM_OpenDensePage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

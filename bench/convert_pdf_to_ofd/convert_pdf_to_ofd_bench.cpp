// PdftoOfd and OfdtoImage beside poppler's tools, in one run:
//
// - NamedDestinations: PdftoOfd of a document whose links lead to named
//   destinations, beside the same document without /Names (its links then
//   lead nowhere). Aim: ratio (with / without) at most 1.5. One synthetic
//   175-page manual (ten links a page into one flat list of 1750 names) and
//   real manuals with their name trees.
// - PdftoOfdBesidePdftocairoSvg: PdftoOfd of a real manual beside
//   `pdftocairo -svg` of the same file; ofd_to_pdf_size is the package's
//   size over the PDF's.
// - OfdtoImagePerPageBesidePdftoppm: OfdtoImage of the converted manual at
//   150 dpi in this process (the library loaded once), beside one pdftoppm
//   process for the whole PDF at 150 dpi; both also per page.
//
// The manuals come from Debian documentation packages (scripts/setup.sh
// installs them); a missing one is skipped.
#include <benchmark/benchmark.h>
#include <ck_bench/scratch_main.h>
#include <ck_bench/side_by_side.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using PdftoOfdFn = bool (*)(const char*, const char*);
using OfdtoImageFn = bool (*)(const char*, const char*, const char*, int);

// RTLD_NOW resolves the library's symbols while it loads, so that work isn't left to the first
// timed call. The handle is kept for the life of the process; a failed load is kept too, as null.
void* Library() {
  static void* library = dlopen("libPemdarConvert.so", RTLD_NOW);
  return library;
}

// The handle is cached but the symbol is looked up on each call. The result is null if either is
// missing, so Ready has to pass before anything is called through it.
PdftoOfdFn PdftoOfd() { return Library() ? reinterpret_cast<PdftoOfdFn>(dlsym(Library(), "PdftoOfd")) : nullptr; }
OfdtoImageFn OfdtoImage() {
  return Library() ? reinterpret_cast<OfdtoImageFn>(dlsym(Library(), "OfdtoImage")) : nullptr;
}

// Inside single quotes the shell treats just the quote itself as special. It is written by closing
// the string, adding an escaped quote and opening it again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The command goes through a shell, so paths in it must pass through Quote. The redirection is
// appended at the end, which matters for a command that redirects its own output.
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A missing file gives 0, the same as an empty one; the callers use that as their test for a
// usable file.
double FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
}

int PageCount(const std::string& pdf) {
  FILE* pipe = popen(("pdfinfo " + Quote(pdf) + " 2>/dev/null").c_str(), "r");
  if (!pipe) return 0;
  char line[512];
  // A line that doesn't match leaves the number as it was, so the loop can simply read everything.
  // The result stays 0 if pdfinfo fails or prints no such line.
  int pages = 0;
  while (std::fgets(line, sizeof line, pipe)) std::sscanf(line, "Pages: %d", &pages);
  pclose(pipe);
  return pages;
}

// The name goes into both benchmark names and scratch file names, so it has to be unique in the
// table and usable in a path.
struct Manual {
  const char* name;
  const char* path;  // a .gz is unpacked first
};

const Manual kManuals[] = {
    {"libtasn1", "/usr/share/doc/libtasn1-doc/libtasn1.pdf"},
    {"shared_mime_info", "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"},
    {"fontconfig_user", "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz"},
    {"bzip2", "/usr/share/doc/bzip2/manual.pdf.gz"},
    {"nettle", "/usr/share/doc/nettle-dev/nettle.pdf.gz"},
};

// The manual as a plain PDF in the scratch folder; empty when missing.
std::string ManualPdf(const Manual& manual) {
  // Failures are remembered as empty strings, so the benchmarks sharing a manual unpack or copy it
  // once and don't retry a missing one.
  static std::map<std::string, std::string> made;
  auto found = made.find(manual.name);
  if (found != made.end()) return found->second;
  const std::string source = manual.path, target = ck_bench::ScratchPath(std::string(manual.name) + ".pdf");
  bool ok = false;
  // The length test keeps size() - 3 from wrapping round on a short path. The braces hold zcat's
  // own redirection apart from the one Run appends; without them the later one would win and the
  // target would be left empty.
  if (source.size() > 3 && source.compare(source.size() - 3, 3, ".gz") == 0)
    ok = FileSize(source) > 0 && Run("{ zcat " + Quote(source) + " > " + Quote(target) + "; }");
  else
    ok = FileSize(source) > 0 && Run("cp " + Quote(source) + " " + Quote(target));
  return made[manual.name] = ok ? target : std::string();
}

// On failure the state already carries the error, so callers just return. Both functions are
// required, even by a benchmark that uses one of them.
bool Ready(benchmark::State& state) {
  if (!PdftoOfd() || !OfdtoImage()) {
    state.SkipWithError("libPemdarConvert.so");
    return false;
  }
  return true;
}

// ---- named destinations ------------------------------------------------------

// A PDF of `pages` pages, each with `links` links whose GoTo actions name
// destinations; with names, one flat /Names array lists every name (the
// form that made each lookup a search of the whole list).
std::string LinkedManual(int pages, int links, bool withNames) {
  // Slots 0 and 1 are kept for the catalog and the page tree. Pages must name their parent as
  // object 2 while it is still unwritten, and its text needs the page numbers collected below.
  std::vector<std::string> objects(2);
  std::vector<int> pageObjects;
  std::vector<std::string> names;
  const std::string content = "BT /F1 10 Tf 72 720 Td (Contents) Tj ET";
  for (int p = 0; p < pages; ++p) {
    std::string annots;
    for (int l = 0; l < links; ++l) {
      const std::string name = "sec." + std::to_string(p) + "." + std::to_string(l);
      names.push_back(name);
      // The rectangles are 10 high and 12 apart: link 0 spans 700 to 710, link 1 spans 688 to 698,
      // and the tenth starts at 592.
      objects.push_back("<< /Type /Annot /Subtype /Link /Rect [72 " + std::to_string(700 - 12 * l) + " 200 " +
                        std::to_string(710 - 12 * l) + "] /Border [0 0 0] /A << /S /GoTo /D (" + name + ") >> >>");
      // Objects are numbered from 1, so the size just after a push is the number of the object
      // pushed.
      annots += std::to_string(objects.size()) + " 0 R ";
    }
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    // Taken before the page is pushed, as the page refers back to it. With ten links the first
    // page's annotations are objects 3 to 12, its content 13 and the page itself 14.
    const size_t contentObject = objects.size();
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(contentObject) +
                      " 0 R /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"
                      " /Annots [" + annots + "] >>");
    pageObjects.push_back(static_cast<int>(objects.size()));
  }
  std::string kids;
  for (int page : pageObjects) kids += std::to_string(page) + " 0 R ";
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  // The keys of a PDF name tree must be in byte order, which isn't numeric order: sec.10.0 comes
  // before sec.2.0.
  std::sort(names.begin(), names.end());
  std::string list;
  // The factor 7 makes neighbouring names lead to different pages: with 175 pages, name 1 goes to
  // page index 7 and name 26 to 182 % 175 = 7 again.
  for (size_t i = 0; i < names.size(); ++i)
    list += "(" + names[i] + ") [" + std::to_string(pageObjects[(i * 7) % pageObjects.size()]) + " 0 R /XYZ 0 500 0] ";
  objects.push_back("<< /Names [" + list + "] >>");
  // The names object is written in both variants and only the catalog's reference to it differs,
  // so the rest of the objects are identical. Its number is the current size, so nothing may be
  // pushed between the two statements.
  objects[0] = "<< /Type /Catalog /Pages 2 0 R " +
               (withNames ? "/Names << /Dests " + std::to_string(objects.size()) + " 0 R >> " : std::string()) + ">>";
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object's header is appended, because the cross-reference
    // table must point at the object number.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The count is one more than the objects because entry 0, the head of the free list, comes
  // first.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (size_t offset : offsets) {
    // An entry has to be exactly 20 bytes, so the space before the line feed is needed: 10 digits,
    // a space, 5 digits, a space, the letter n and these two.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

// The manual's twin without /Names: qpdf writes it uncompressed with the
// catalog in plain text, where the /Names entry is blanked out in place
// (same length, so every offset stays).
bool WithoutNames(const std::string& pdf, const std::string& plain, const std::string& bare) {
  if (!Run("qpdf --qdf --object-streams=disable " + Quote(pdf) + " " + Quote(plain))) {
    // qpdf exits 3 on warnings yet writes the file
    if (FileSize(plain) == 0) return false;
  }
  std::ifstream in(plain, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t catalog = bytes.find("/Type /Catalog");
  if (catalog == std::string::npos) return false;
  // The nearest "obj" before the match is the catalog's header and the next "endobj" its end. A
  // /Names found beyond that end belongs to another object and is refused.
  const size_t start = bytes.rfind("obj", catalog), end = bytes.find("endobj", catalog);
  const size_t names = bytes.find("/Names ", start);
  if (start == std::string::npos || names == std::string::npos || names > end) return false;
  // The entry is taken as a reference and ends with its " R", hence the 2 added below: in "/Names
  // 12 0 R" 13 characters turn into spaces.
  size_t stop = bytes.find(" R", names);
  if (stop == std::string::npos || stop > end) return false;
  bytes.replace(names, stop + 2 - names, std::string(stop + 2 - names, ' '));
  return WriteFile(bare, bytes);
}

// The same converter runs on both sides, each with its own output file, so the ratio shows what
// resolving the names adds.
void CompareNamed(benchmark::State& state, const std::string& with, const std::string& without) {
  const std::string outWith = ck_bench::ScratchPath("named_with.ofd"),
                    outWithout = ck_bench::ScratchPath("named_without.ofd");
  ck_bench::Compare(
      state,
      [&] {
        if (!PdftoOfd()(with.c_str(), outWith.c_str())) state.SkipWithError("PdftoOfd with names");
      },
      [&] {
        if (!PdftoOfd()(without.c_str(), outWithout.c_str())) state.SkipWithError("PdftoOfd without names");
      },
      "without_names_ms");
}

void BM_NamedDestinationsSynthetic175Pages(benchmark::State& state) {
  if (!Ready(state)) return;
  const std::string with = ck_bench::ScratchPath("linked_with.pdf"), without = ck_bench::ScratchPath("linked.pdf");
  if (!WriteFile(with, LinkedManual(175, 10, true)) || !WriteFile(without, LinkedManual(175, 10, false))) {
    state.SkipWithError("writing the manual");
    return;
  }
  CompareNamed(state, with, without);
}
BENCHMARK(BM_NamedDestinationsSynthetic175Pages)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_NamedDestinations(benchmark::State& state, const Manual& manual) {
  if (!Ready(state)) return;
  const std::string pdf = ManualPdf(manual);
  const std::string plain = ck_bench::ScratchPath(std::string(manual.name) + "_qdf.pdf");
  const std::string bare = ck_bench::ScratchPath(std::string(manual.name) + "_no_names.pdf");
  if (pdf.empty() || !WithoutNames(pdf, plain, bare)) {
    state.SkipWithError("manual or its twin without /Names");
    return;
  }
  // The qpdf rewrite stands in for the manual itself. Comparing the original file with the blanked
  // one would mix the effect of rewriting and uncompressing into the ratio.
  CompareNamed(state, plain, bare);
}

// ---- PdftoOfd beside pdftocairo -svg ---------------------------------------------

void BM_PdftoOfdBesidePdftocairoSvg(benchmark::State& state, const Manual& manual) {
  if (!Ready(state)) return;
  const std::string pdf = ManualPdf(manual);
  if (pdf.empty()) {
    state.SkipWithError("manual not installed");
    return;
  }
  const std::string ofd = ck_bench::ScratchPath(std::string(manual.name) + ".ofd");
  const std::string svg = ck_bench::ScratchPath(std::string(manual.name) + ".svg");
  ck_bench::Compare(
      state,
      [&] {
        if (!PdftoOfd()(pdf.c_str(), ofd.c_str())) state.SkipWithError("PdftoOfd");
      },
      [&] {
        if (!Run("pdftocairo -svg " + Quote(pdf) + " " + Quote(svg))) state.SkipWithError("pdftocairo");
      },
      "pdftocairo_ms");
  // These are gathered after Compare, so pdfinfo and the file checks don't count towards the
  // times; the package measured is the one the last run left.
  state.counters["pages"] = PageCount(pdf);
  state.counters["pdf_kb"] = FileSize(pdf) / 1024;
  state.counters["ofd_kb"] = FileSize(ofd) / 1024;
  state.counters["ofd_to_pdf_size"] = FileSize(pdf) > 0 ? FileSize(ofd) / FileSize(pdf) : 0;
}

// ---- OfdtoImage per page beside pdftoppm --------------------------------------

void BM_OfdtoImagePerPageBesidePdftoppm(benchmark::State& state, const Manual& manual) {
  if (!Ready(state)) return;
  const std::string pdf = ManualPdf(manual);
  const std::string ofd = ck_bench::ScratchPath(std::string(manual.name) + "_render.ofd");
  // The conversion happens before Compare, so its time isn't part of the rendering figures.
  if (pdf.empty() || !PdftoOfd()(pdf.c_str(), ofd.c_str())) {
    state.SkipWithError("manual or its conversion");
    return;
  }
  const int dpi = 150;
  const std::string ours = ck_bench::ScratchPath(std::string(manual.name) + "_ours");
  const std::string theirs = ck_bench::ScratchPath(std::string(manual.name) + "_pdftoppm");
  std::filesystem::create_directories(ours);
  // pdftoppm doesn't create folders: it takes a path prefix and adds the page number to it, so the
  // folder must be there before the first run. Its default format is ppm, which is why ours is
  // asked for the same.
  std::filesystem::create_directories(theirs);
  ck_bench::Compare(
      state,
      [&] {
        if (!OfdtoImage()(ofd.c_str(), ours.c_str(), "ppm", dpi)) state.SkipWithError("OfdtoImage");
      },
      [&] {
        if (!Run("pdftoppm -r " + std::to_string(dpi) + " " + Quote(pdf) + " " + Quote(theirs + "/page")))
          state.SkipWithError("pdftoppm");
      },
      "pdftoppm_ms");
  const int pages = PageCount(pdf);
  state.counters["pages"] = pages;
  if (pages > 0) {
    // The two times are read back from counters that Compare has set, so the key must match the
    // label passed to it. A wrong key would create a counter of 0, not an error. For example, 900
    // ms over 36 pages gives 25 ms per page.
    state.counters["ours_ms_per_page"] = state.counters["ours_ms"] / pages;
    state.counters["pdftoppm_ms_per_page"] = state.counters["pdftoppm_ms"] / pages;
  }
}

// A row in kManuals is enough to get all three benchmarks for a manual. The fixed iteration counts
// stop the library from repeating a run until its minimum time is reached.
void RegisterManuals() {
  for (const Manual& manual : kManuals) {
    benchmark::RegisterBenchmark((std::string("BM_PdftoOfdBesidePdftocairoSvg/") + manual.name).c_str(),
                                 BM_PdftoOfdBesidePdftocairoSvg, manual)
        ->UseManualTime()
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_OfdtoImagePerPageBesidePdftoppm/") + manual.name).c_str(),
                                 BM_OfdtoImagePerPageBesidePdftoppm, manual)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  for (const Manual& manual : kManuals)
    benchmark::RegisterBenchmark((std::string("BM_NamedDestinations/") + manual.name).c_str(), BM_NamedDestinations,
                                 manual)
        ->UseManualTime()
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Registration has to come first, since a benchmark added after the run has started would not
  // take part in it.
  RegisterManuals();
  return ck_bench::RunInScratch(argc, argv);
}

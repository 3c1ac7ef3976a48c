// ImagetoOfd adding a 2480 x 3508 JPEG at ratio 100 and 50 to a package of
// 20 pages, beside the same work done with the bare libraries: Qt reads the
// image (and at ratio 50 scales it and saves the copy), minizip copies the
// package's entries raw into a new zip and adds the image file. Both sides
// start from a fresh copy of the package. Aim: ours / bare within 1.3.
#include <benchmark/benchmark.h>
#include <ck_bench/scratch_main.h>
#include <ck_bench/side_by_side.h>
#include <ck_bench/zip_raw_copy.h>
#include <dlfcn.h>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <stdlib.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using ck_bench::Compare;
using ImagetoOfdFn = bool (*)(const char*, const char*, float);

// The lookup runs on the first call and its result is kept, a null included: if the library or the
// symbol is missing, later calls don't try again. Callers have to test the pointer before calling
// through it.
ImagetoOfdFn ImagetoOfd() {
  static ImagetoOfdFn fn = [] {
    void* library = dlopen("libPemdarConvert.so", RTLD_NOW);
    return library ? reinterpret_cast<ImagetoOfdFn>(dlsym(library, "ImagetoOfd")) : nullptr;
  }();
  return fn;
}

// Red and green are ramps from 0 to 254 across and down the picture, while blue is the low byte of
// x ^ y and so changes from pixel to pixel.
std::string MakeJpeg(const std::string& name, int width, int height, int dpi) {
  const std::string path = ck_bench::ScratchPath(name);
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) line[x] = qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 255);
  }
  // Qt wants dots per metre, so 300 dpi becomes 300 / 0.0254 = 11811 after the cast drops the
  // fraction.
  image.setDotsPerMeterX(static_cast<int>(dpi / 0.0254));
  image.setDotsPerMeterY(static_cast<int>(dpi / 0.0254));
  image.save(QString::fromStdString(path), "JPG");
  return path;
}

const std::string& Scan() {
  static const std::string path = MakeJpeg("scan.jpg", 2480, 3508, 300);
  return path;
}

// 20 pages of a smaller scan.
const std::string& BasePackage() {
  // All twenty calls name the same target, so the package grows with each one. The function
  // pointer is used here without a test, so the caller must have found ImagetoOfd() non-null
  // first.
  static const std::string path = [] {
    const std::string p = ck_bench::ScratchPath("base.ofd");
    const std::string page = MakeJpeg("page.jpg", 1240, 1754, 150);
    for (int i = 0; i < 20; ++i) ImagetoOfd()(page.c_str(), p.c_str(), 100.0f);
    return p;
  }();
  return path;
}

// The targets are reused from run to run; without overwrite_existing the second copy to the same
// path would throw.
void Copy(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool BareAdd(const std::string& package, const std::string& image, float ratio) {
  QImage read(QString::fromStdString(image));
  if (read.isNull()) return false;
  // At ratio 100 the original file is stored as it is, though it has still been decoded above. For
  // another ratio the sides are halved whatever its value, so 2480 x 3508 becomes 1240 x 1754;
  // this matches a ratio of 50.
  std::string stored = image;
  if (ratio != 100.0f) {
    QImage scaled = read.scaled(read.width() / 2, read.height() / 2, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    stored = ck_bench::ScratchPath("bare_copy.jpg");
    if (!scaled.save(QString::fromStdString(stored), "JPG")) return false;
  }
  // The result goes to a file of its own, because the package is still open for reading while its
  // entries are copied.
  const std::string out = ck_bench::ScratchPath("bare_out.ofd");
  unzFile in = unzOpen(package.c_str());
  zipFile zip = zipOpen(out.c_str(), APPEND_STATUS_CREATE);
  bool ok = ck_bench::CopyZipEntriesRaw(in, zip);
  const std::string bytes = ReadAll(stored);
  zip_fileinfo zi = {};
  // The && chain stops at the first failure, so no entry is started after a failed raw copy, yet
  // both handles are still closed below.
  ok = ok && zipOpenNewFileInZip(zip, "Doc_0/Res/image_99.jpg", &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK &&
       zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
       zipCloseFileInZip(zip) == ZIP_OK;
  if (in) unzClose(in);
  // zipClose writes the central directory, without which the new zip can't be read.
  if (zip) zipClose(zip, nullptr);
  return ok;
}

void BM_ImagetoOfdAddsAScan(benchmark::State& state) {
  // The arguments are small whole numbers, so they convert to float exactly and the comparison
  // with 100.0f in BareAdd is reliable.
  const float ratio = static_cast<float>(state.range(0));
  if (!ImagetoOfd()) {
    state.SkipWithError("libPemdarConvert.so");
    return;
  }
  const std::string base = BasePackage();
  const std::string ours = ck_bench::ScratchPath("ours.ofd");
  const std::string bare = ck_bench::ScratchPath("bare.ofd");
  // The copy is part of both lambdas, so its cost falls on both sides. Without it the image would
  // be added to the previous run's result and the package would keep growing.
  Compare(
      state,
      [&] {
        Copy(base, ours);
        if (!ImagetoOfd()(Scan().c_str(), ours.c_str(), ratio)) state.SkipWithError("ImagetoOfd");
      },
      [&] {
        Copy(base, bare);
        if (!BareAdd(bare, Scan(), ratio)) state.SkipWithError("bare");
      });
}

BENCHMARK(BM_ImagetoOfdAddsAScan)->Arg(100)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return ck_bench::RunInScratch(argc, argv); }

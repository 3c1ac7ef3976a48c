// capture_example [OUTPUT_FOLDER [LIBRARY]]
//
// A caller of the standard camera interface, as a counter application
// would write one: it loads the camera library under the interface's file
// name (libvistrel.so, beside this program unless LIBRARY names another),
// binds the fifteen functions by name, lists the cameras, opens the first,
// takes a preview frame, and saves the page on the desk as a colour JPEG
// with perspective correction and as a black-and-white TIFF, then both as a
// two-page PDF. It prints each file's path and size.
//
// The interface's own deskew switch does nothing in this library, so the
// automatic cut and the perspective correction are switched on through
// the library's M_ functions, found in the same module.
#include <dlfcn.h>
#include <iconv.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The interface's video-format record: 24 bytes.
struct FormatInfo {
  char name[16];
  int32_t width;
  int32_t height;
};
static_assert(sizeof(FormatInfo) == 24, "FormatInfo is 24 bytes");

struct StandardCamera {
  int (*ListDevices)();
  const char* (*GetDeviceName)(int);
  int (*GetSupportedFormats)(int, FormatInfo*);
  int (*OpenCamera)(int, const FormatInfo*);
  int (*CloseCamera)();
  int (*GetSize)();
  int (*GetWidth)();
  int (*GetHeight)();
  int (*GetPreviewImage)(unsigned char*, int);
  int (*SetColorMode)(int);
  int (*SetRotate)(int);
  int (*SetPicDeskew)(int);
  int (*SetManualCropRect)(int, int, int, int);
  int (*SaveImage)(const char*);
  int (*SaveToPDF)(const char*, int, const char (*)[260]);
  // The library's own switches for what the interface cannot ask for.
  int (*M_SetCutPageType)(int, int);
  int (*M_SetImageProperty)(int, int, int);
};

template <class Fn>
bool Bind(void* library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  if (!fn) std::fprintf(stderr, "capture_example: %s is missing from the library\n", name);
  return fn != nullptr;
}

bool BindAll(void* lib, StandardCamera& c) {
  bool ok = true;
  ok &= Bind(lib, "ListDevices", c.ListDevices);
  ok &= Bind(lib, "GetDeviceName", c.GetDeviceName);
  ok &= Bind(lib, "GetSupportedFormats", c.GetSupportedFormats);
  ok &= Bind(lib, "OpenCamera", c.OpenCamera);
  ok &= Bind(lib, "CloseCamera", c.CloseCamera);
  ok &= Bind(lib, "GetSize", c.GetSize);
  ok &= Bind(lib, "GetWidth", c.GetWidth);
  ok &= Bind(lib, "GetHeight", c.GetHeight);
  ok &= Bind(lib, "GetPreviewImage", c.GetPreviewImage);
  ok &= Bind(lib, "SetColorMode", c.SetColorMode);
  ok &= Bind(lib, "SetRotate", c.SetRotate);
  ok &= Bind(lib, "SetPicDeskew", c.SetPicDeskew);
  ok &= Bind(lib, "SetManualCropRect", c.SetManualCropRect);
  ok &= Bind(lib, "SaveImage", c.SaveImage);
  ok &= Bind(lib, "SaveToPDF", c.SaveToPDF);
  ok &= Bind(lib, "M_SetCutPageType", c.M_SetCutPageType);
  ok &= Bind(lib, "M_SetImageProperty", c.M_SetImageProperty);
  return ok;
}

std::string ProgramFolder() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  std::string text(path);
  return text.substr(0, text.rfind('/'));
}

long long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The preview as a bottom-up 24-bit BMP: the rows come bottom row first,
// as a DIB stores them, so they are written as they are.
bool WritePreviewBmp(const std::string& path, const std::vector<unsigned char>& rows, int width, int height) {
  int stride = (width * 3 + 3) & ~3;
  uint32_t imageBytes = static_cast<uint32_t>(stride) * static_cast<uint32_t>(height);
  unsigned char header[54] = {'B', 'M'};
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  put32(2, 54 + imageBytes);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));  // positive: bottom-up
  header[26] = 1;
  header[28] = 24;
  put32(34, imageBytes);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header;
  std::vector<unsigned char> padding(static_cast<size_t>(stride - width * 3), 0);
  for (int y = 0; ok && y < height; ++y) {
    ok = std::fwrite(&rows[static_cast<size_t>(y) * width * 3], 1, static_cast<size_t>(width) * 3, file) ==
         static_cast<size_t>(width) * 3;
    if (ok && !padding.empty()) ok = std::fwrite(padding.data(), 1, padding.size(), file) == padding.size();
  }
  return std::fclose(file) == 0 && ok;
}

// The interface names cameras in GBK; the terminal shows UTF-8.
std::string FromGbk(const char* text) {
  if (!text) return "";
  iconv_t convert = iconv_open("UTF-8", "GBK");
  if (convert == reinterpret_cast<iconv_t>(-1)) return text;
  std::string in(text), out(in.size() * 2 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t left = in.size(), room = out.size();
  size_t done = iconv(convert, &src, &left, &dst, &room);
  iconv_close(convert);
  if (done == static_cast<size_t>(-1)) return text;
  out.resize(out.size() - room);
  return out;
}

void Report(const std::string& path) { std::printf("  %-60s %10lld bytes\n", path.c_str(), FileSize(path)); }

int Run(StandardCamera& cam, const std::string& out) {
  int count = cam.ListDevices();
  std::printf("cameras: %d\n", count);
  if (count <= 0) {
    std::fprintf(stderr, "capture_example: no camera found\n");
    return 1;
  }
  for (int i = 0; i < count; ++i) std::printf("  %d: %s\n", i, FromGbk(cam.GetDeviceName(i)).c_str());

  int formats = cam.GetSupportedFormats(0, nullptr);
  std::vector<FormatInfo> list(formats > 0 ? static_cast<size_t>(formats) : 0);
  if (formats > 0) cam.GetSupportedFormats(0, list.data());
  std::printf("formats of camera 0: %d", formats);
  for (const FormatInfo& f : list) std::printf("  %dx%d", f.width, f.height);
  std::printf("\n");
  if (!cam.OpenCamera(0, list.empty() ? nullptr : &list[0])) {
    std::fprintf(stderr, "capture_example: camera 0 did not open\n");
    return 1;
  }
  int width = cam.GetWidth(), height = cam.GetHeight();
  std::printf("opened camera 0 at %dx%d\n", width, height);

  // The preview runs on its own thread: wait for its first frame.
  std::vector<unsigned char> frame(static_cast<size_t>(cam.GetSize()));
  bool got = false;
  for (int tries = 0; tries < 100 && !got; ++tries) {
    got = !frame.empty() && cam.GetPreviewImage(frame.data(), 0) == 1;
    if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!got) {
    std::fprintf(stderr, "capture_example: no preview frame\n");
    cam.CloseCamera();
    return 1;
  }
  std::string preview = out + "/preview.bmp";
  WritePreviewBmp(preview, frame, width, height);

  std::printf("SetPicDeskew(1) answers %d; switching the automatic cut on through M_SetCutPageType\n",
              cam.SetPicDeskew(1));
  cam.M_SetCutPageType(0, 1);

  // Colour with perspective correction.
  cam.SetColorMode(0);
  cam.M_SetImageProperty(0, 5, 1);
  std::string colour = out + "/page_colour.jpg";
  int colourSaved = cam.SaveImage(colour.c_str());

  // Black and white: perspective correction works on colour pages only.
  cam.M_SetImageProperty(0, 5, 0);
  cam.SetColorMode(2);
  std::string blackWhite = out + "/page_bw.tif";
  int blackWhiteSaved = cam.SaveImage(blackWhite.c_str());

  char files[2][260] = {};
  std::snprintf(files[0], sizeof files[0], "%s", colour.c_str());
  std::snprintf(files[1], sizeof files[1], "%s", blackWhite.c_str());
  std::string pdf = out + "/pages.pdf";
  int pdfSaved = cam.SaveToPDF(pdf.c_str(), 2, files);
  cam.CloseCamera();

  std::printf("files:\n");
  Report(preview);
  if (colourSaved) Report(colour);
  if (blackWhiteSaved) Report(blackWhite);
  if (pdfSaved) Report(pdf);
  if (!colourSaved || !blackWhiteSaved || !pdfSaved) {
    std::fprintf(stderr, "capture_example: saving failed (jpg %d, tif %d, pdf %d)\n", colourSaved, blackWhiteSaved,
                 pdfSaved);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // in step with the messages on stderr
  std::string out = argc > 1 ? argv[1] : ".";
  std::string libraryPath = argc > 2 ? argv[2] : ProgramFolder() + "/libvistrel.so";
  mkdir(out.c_str(), 0755);
  void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "capture_example: cannot load %s: %s\n", libraryPath.c_str(), dlerror());
    return 1;
  }
  StandardCamera camera{};
  int result = BindAll(library, camera) ? Run(camera, out) : 1;
  dlclose(library);
  return result;
}

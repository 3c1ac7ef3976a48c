// libjpeg leaves a fatal error by longjmp to the setjmp of CompressPicture,
// whose frame holds only plain data; only libjpeg's C frames lie between.
#include "imaging/files/jpeg_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "imaging/files/ansi_path.h"

namespace mvcam {

namespace {

// The libjpeg part must stay the first member, because OnFatalError casts the pointer to it back
// to the whole struct.
struct JpegErrors {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnFatalError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1); }
// Replaces libjpeg's default, which prints to stderr.
void OnMessage(j_common_ptr) {}

struct CompressJob {
  const cv::Mat* picture;
  int xResolution;
  int yResolution;
  int quality;
  unsigned char* buffer;
  unsigned long size;
};

// Without the clamp the cast would wrap, turning 65536 into 0; zero and negative values become 1.
UINT16 Density(int dpi) { return static_cast<UINT16>(std::clamp(dpi, 1, 65535)); }

bool CompressPicture(jpeg_compress_struct* cinfo, JpegErrors* errors, CompressJob* job) {
  // Returns 0 when first called and 1 when OnFatalError jumps back, so it must come before the
  // libjpeg calls below.
  if (setjmp(errors->jump)) return false;
  const cv::Mat& picture = *job->picture;
  bool grey = picture.channels() == 1;
  jpeg_mem_dest(cinfo, &job->buffer, &job->size);
  cinfo->image_width = static_cast<JDIMENSION>(picture.cols);
  cinfo->image_height = static_cast<JDIMENSION>(picture.rows);
  cinfo->input_components = grey ? 1 : 3;
  // Blue-green-red rows go in as they are; libjpeg-turbo reorders them
  // while it converts to YCbCr, so no copy of the picture is needed.
  cinfo->in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  // The defaults depend on the input colour space set above and overwrite quality and density, so
  // those follow.
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, job->quality, TRUE);
  // Unit 1 means dots per inch.
  cinfo->density_unit = 1;
  cinfo->X_density = Density(job->xResolution);
  cinfo->Y_density = Density(job->yResolution);
  jpeg_start_compress(cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline itself. Fetching each row by pointer also suits
  // pictures whose rows are not contiguous.
  while (cinfo->next_scanline < cinfo->image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(picture.ptr<JSAMPLE>(static_cast<int>(cinfo->next_scanline)));
    jpeg_write_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

// A write may take only part of the data, so the loop continues from what was accepted. An
// interrupted call is repeated, and a return of 0 counts as failure, which keeps the loop from
// spinning.
bool WriteAll(int fd, const unsigned char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteJpegFile(const cv::Mat& picture, std::string& writtenPath, const wchar_t* path, int xResolution,
                   int yResolution, int quality) {
  if (picture.empty() || picture.depth() != CV_8U || (picture.channels() != 1 && picture.channels() != 3))
    return false;
  std::string ansi;
  if (!ToAnsiPath(path, kJpegPathBuffer, &ansi)) return false;
  std::string host = HostPathOf(ansi);
  // Opening truncates an existing file, so the picture and the path are checked first.
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;

  jpeg_compress_struct cinfo;
  JpegErrors errors;
  jpeg_std_error(&errors.pub);
  errors.pub.error_exit = OnFatalError;
  errors.pub.output_message = OnMessage;
  cinfo.err = &errors.pub;
  jpeg_create_compress(&cinfo);
  // The null buffer tells jpeg_mem_dest to allocate the output with malloc, which is why free is
  // used.
  CompressJob job{&picture, xResolution, yResolution, quality, nullptr, 0};
  bool ok = CompressPicture(&cinfo, &errors, &job);
  jpeg_destroy_compress(&cinfo);
  ok = ok && WriteAll(fd, job.buffer, job.size);
  std::free(job.buffer);
  // Some write errors surface only at close, so its failure also removes the file.
  if (close(fd) != 0) ok = false;
  if (!ok) {
    unlink(host.c_str());
    return false;
  }
  // Set only on success, and to the 8-bit path, not the host name.
  writtenPath = ansi;
  return true;
}

}  // namespace mvcam

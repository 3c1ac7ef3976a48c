// libjpeg leaves by longjmp to the setjmp of Check, whose frame holds only
// plain data; only libjpeg's C frames lie between.
#include "imaging/files/whole_jpeg.h"

#include "imaging/files/strict_jpeg_errors.h"

#include <csetjmp>
#include <vector>

namespace mvcam {

namespace {

// A warning (a stream cut short, corrupt data) is as fatal as an error.
bool Check(jpeg_decompress_struct* cinfo, StrictJpegErrors* errors, const std::string& bytes,
           std::vector<JSAMPLE>* row) {
  if (setjmp(errors->jump)) return false;
  jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(cinfo, TRUE);
  if (static_cast<long long>(cinfo->image_width) * cinfo->image_height > kLargestFilePicturePixels) return false;
  jpeg_start_decompress(cinfo);
  row->resize(static_cast<size_t>(cinfo->output_width) * static_cast<size_t>(cinfo->output_components));
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW rows[1] = {row->data()};
    jpeg_read_scanlines(cinfo, rows, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

bool JpegIsWhole(const std::string& bytes) {
  if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
    return true;
  jpeg_decompress_struct cinfo;
  StrictJpegErrors errors;
  errors.Attach(&cinfo);
  jpeg_create_decompress(&cinfo);
  std::vector<JSAMPLE> row;
  const bool whole = Check(&cinfo, &errors, bytes, &row);
  jpeg_destroy_decompress(&cinfo);
  return whole;
}

}  // namespace mvcam

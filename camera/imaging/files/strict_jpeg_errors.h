// A libjpeg error manager for decodes that accept only sound data: an
// error and a warning alike (a stream cut short, corrupt data) leave the
// decode by longjmp to the caller's setjmp on `jump`; trace messages are
// ignored. The frames between hold only plain data (libjpeg's C frames and
// the caller's), so nothing is skipped that needed destroying.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace mvcam {

struct StrictJpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;

  // Makes this the error manager of `info`.
  void Attach(jpeg_decompress_struct* info) {
    info->err = jpeg_std_error(&manager);
    manager.error_exit = &Leave;
    manager.emit_message = &OnMessage;
  }

 private:
  [[noreturn]] static void Leave(j_common_ptr info) {
    std::longjmp(reinterpret_cast<StrictJpegErrors*>(info->err)->jump, 1);
  }
  // Level -1 is a warning.
  static void OnMessage(j_common_ptr info, int level) {
    if (level < 0) Leave(info);
  }
};

}  // namespace mvcam

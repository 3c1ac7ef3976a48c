// Loading and saving pictures: files, formats and MIME types.
#include <w32/error.h>
#include <w32/imaging.h>
#include <w32/path.h>
#include <w32/unicode.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cwctype>
#include <new>
#include <string>

#include "codecs.h"

namespace w32 {

namespace {

struct FormatName {
  ImageFormat format;
  const wchar_t* mime;
};
// Each format stands here once, so the table serves lookups in both directions. Unknown has no
// row, which is why MimeTypeOfImageFormat returns null for it.
constexpr FormatName kMimeTypes[] = {
    {ImageFormat::Bmp, L"image/bmp"},   {ImageFormat::Jpeg, L"image/jpeg"},
    {ImageFormat::Png, L"image/png"},   {ImageFormat::Tiff, L"image/tiff"},
    {ImageFormat::Gif, L"image/gif"},
};

struct ExtensionName {
  const wchar_t* extension;
  ImageFormat format;
};
constexpr ExtensionName kExtensions[] = {
    {L"bmp", ImageFormat::Bmp},  {L"dib", ImageFormat::Bmp},   {L"jpg", ImageFormat::Jpeg},
    {L"jpeg", ImageFormat::Jpeg}, {L"jpe", ImageFormat::Jpeg}, {L"jfif", ImageFormat::Jpeg},
    {L"png", ImageFormat::Png},  {L"tif", ImageFormat::Tiff},  {L"tiff", ImageFormat::Tiff},
    {L"gif", ImageFormat::Gif},
};

// The length test comes first so that one index is valid for both strings. Case folding follows
// the current C locale through towlower.
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i]))) return false;
  return true;
}

HRESULT LastErrorResult(int err) {
  DWORD code = SetLastErrorFromErrno(err);
  // HRESULT_FROM_WIN32(0) would be S_OK and turn a failure into success, hence E_FAIL for a zero
  // code.
  return code ? HRESULT_FROM_WIN32(code) : E_FAIL;
}

HRESULT ReadWholeFile(const std::string& hostPath, std::vector<uint8_t>& data) {
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastErrorResult(errno);
  struct stat st;
  // Directories, devices and pipes are refused, because st_size below is used as the length to
  // read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // The repeated fstat separates the two reasons for coming here: a failing call gives its
    // errno, while a working one means the path is not a regular file. The code is saved before
    // close can overwrite errno.
    int err = fstat(fd, &st) != 0 ? errno : EACCES;
    close(fd);
    return LastErrorResult(err);
  }
  try {
    data.resize(static_cast<size_t>(st.st_size));
  } catch (const std::bad_alloc&) {
    close(fd);
    return E_OUTOFMEMORY;
  }
  size_t done = 0;
  // A read may return fewer bytes than asked, so the loop goes on from where it stopped and
  // repeats a call interrupted by a signal.
  while (done < data.size()) {
    ssize_t n = read(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
  // If the file shrank after fstat, the unread tail is cut off here.
  data.resize(done);
  return S_OK;
}

// Writes the whole file or nothing: a failed write removes what it began.
HRESULT WriteWholeFile(const std::string& hostPath, const std::vector<uint8_t>& data) {
  int fd = open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return LastErrorResult(errno);
  size_t done = 0;
  int err = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that accepts nothing sets no errno. Treating it as a full disk also keeps the loop
      // from running forever.
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too, but an
  // earlier error takes precedence.
  if (close(fd) != 0 && !err) err = errno;
  if (err) {
    unlink(hostPath.c_str());
    return LastErrorResult(err);
  }
  return S_OK;
}

}  // namespace

ImageFormat ImageFormatFromMimeType(const wchar_t* mimeType) {
  if (!mimeType) return ImageFormat::Unknown;
  for (const FormatName& f : kMimeTypes)
    if (EqualsIgnoringCase(mimeType, f.mime)) return f.format;
  return ImageFormat::Unknown;
}

const wchar_t* MimeTypeOfImageFormat(ImageFormat format) {
  for (const FormatName& f : kMimeTypes)
    if (f.format == format) return f.mime;
  return nullptr;
}

// The last dot must come after the last separator of either kind. In "a.b/pic" the dot is at 1 and
// the slash at 3, so there is no extension and the result is Unknown.
ImageFormat ImageFormatFromPath(std::wstring_view path) {
  size_t dot = path.find_last_of(L'.');
  size_t sep = path.find_last_of(L"\\/");
  if (dot == std::wstring_view::npos || (sep != std::wstring_view::npos && sep > dot))
    return ImageFormat::Unknown;
  std::wstring_view ext = path.substr(dot + 1);
  for (const ExtensionName& e : kExtensions)
    if (EqualsIgnoringCase(ext, e.extension)) return e.format;
  return ImageFormat::Unknown;
}

// Each size test guards the bytes compared after it, so short or empty data falls through to
// Unknown. TIFF has two signatures, one for each byte order.
ImageFormat ImageFormatOfData(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  if (!p) return ImageFormat::Unknown;
  if (size >= 2 && p[0] == 'B' && p[1] == 'M') return ImageFormat::Bmp;
  if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) return ImageFormat::Jpeg;
  if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) return ImageFormat::Png;
  if (size >= 4 && (std::memcmp(p, "II*\0", 4) == 0 || std::memcmp(p, "MM\0*", 4) == 0))
    return ImageFormat::Tiff;
  if (size >= 6 && (std::memcmp(p, "GIF87a", 6) == 0 || std::memcmp(p, "GIF89a", 6) == 0))
    return ImageFormat::Gif;
  return ImageFormat::Unknown;
}

HRESULT Image::Load(const wchar_t* path) {
  if (!path) return E_INVALIDARG;
  // The UTF-8 temporary lives until the inner call returns, so its pointer stays valid throughout
  // the load.
  return Load(WideToUtf8(path).c_str());
}

// The old picture is dropped before the path is even looked at, so after a failure the object is
// empty.
HRESULT Image::Load(const char* path) {
  Destroy();
  if (!path) return E_INVALIDARG;
  std::vector<uint8_t> data;
  HRESULT hr = ReadWholeFile(ToHostPath(std::string_view(path)), data);
  if (FAILED(hr)) return hr;
  return LoadFromMemory(data.data(), data.size());
}

// The decoder is chosen from the leading bytes alone; a file's extension plays no part in loading.
// Null data with size 0, as an empty vector may give, passes the first check and ends as E_FAIL
// through Unknown.
HRESULT Image::LoadFromMemory(const void* data, size_t size) {
  Destroy();
  if (!data && size) return E_INVALIDARG;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  HRESULT hr = E_FAIL;
  try {
    switch (ImageFormatOfData(data, size)) {
      case ImageFormat::Bmp:
        hr = imaging::DecodeBmp(bytes, size, *this);
        break;
      case ImageFormat::Jpeg:
        hr = imaging::DecodeJpeg(bytes, size, *this);
        break;
      case ImageFormat::Png:
        hr = imaging::DecodePng(bytes, size, *this);
        break;
      case ImageFormat::Tiff:
        hr = imaging::DecodeTiff(bytes, size, *this);
        break;
      case ImageFormat::Gif:
        hr = imaging::DecodeGif(bytes, size, *this);
        break;
      case ImageFormat::Unknown:
        hr = E_FAIL;
    }
  } catch (const std::bad_alloc&) {
    hr = E_OUTOFMEMORY;
  }
  // A decoder may have created the picture before it failed, so partly filled pixels are thrown
  // away here.
  if (FAILED(hr)) Destroy();
  return hr;
}

// The output is cleared only once the arguments and the picture have passed their checks. An
// Unknown format then leaves it empty and returns E_FAIL.
HRESULT Image::SaveToMemory(std::vector<uint8_t>* out, ImageFormat format, int jpegQuality) const {
  if (!out) return E_INVALIDARG;
  if (IsNull()) return E_FAIL;
  out->clear();
  try {
    switch (format) {
      case ImageFormat::Bmp:
        return imaging::EncodeBmp(*this, *out);
      case ImageFormat::Jpeg:
        // Quality matters to JPEG alone, so a value outside 0 to 100 does not stop the other
        // formats.
        if (jpegQuality < 0 || jpegQuality > 100) return E_INVALIDARG;
        return imaging::EncodeJpeg(*this, jpegQuality, *out);
      case ImageFormat::Png:
        return imaging::EncodePng(*this, *out);
      case ImageFormat::Tiff:
        return imaging::EncodeTiff(*this, *out);
      case ImageFormat::Gif:
        return imaging::EncodeGif(*this, *out);
      case ImageFormat::Unknown:
        break;
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return E_FAIL;
}

HRESULT Image::Save(const char* path, ImageFormat format, int jpegQuality) const {
  if (!path) return E_INVALIDARG;
  std::vector<uint8_t> data;
  // Encoding finishes in memory before the file is opened, so a picture that cannot be encoded
  // leaves an existing file untouched.
  HRESULT hr = SaveToMemory(&data, format, jpegQuality);
  if (FAILED(hr)) return hr;
  return WriteWholeFile(ToHostPath(std::string_view(path)), data);
}

HRESULT Image::Save(const wchar_t* path, ImageFormat format, int jpegQuality) const {
  if (!path) return E_INVALIDARG;
  return Save(WideToUtf8(path).c_str(), format, jpegQuality);
}

HRESULT Image::Save(const wchar_t* path) const {
  if (!path) return E_INVALIDARG;
  // An extension that is not in the table becomes Unknown, which SaveToMemory turns into E_FAIL
  // before any file is opened.
  return Save(path, ImageFormatFromPath(path));
}

HRESULT Image::Save(const wchar_t* path, const wchar_t* mimeType, int jpegQuality) const {
  if (!path || !mimeType) return E_INVALIDARG;
  return Save(path, ImageFormatFromMimeType(mimeType), jpegQuality);
}

}  // namespace w32

// The PDF engine as the converter sees it: documents opened from a path,
// memory or a block reader, and their pages. poppler stays behind this
// header; no poppler type appears here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace pdf_engine {

// Last-error numbers of a failed open, the values the reader maps to its
// load codes.
enum LoadError : int {
  kErrSuccess = 0,
  kErrUnknown = 1,
  kErrFile = 2,      // cannot open or read the file
  kErrFormat = 3,    // not a PDF, or damaged beyond repair
  kErrPassword = 4,  // encrypted and the password does not open it
  kErrSecurity = 5,  // the security handler is not supported
  kErrPage = 6,      // the page tree is empty or unusable
};

// Messages the engine reports while parsing go here (null: dropped).
using TraceSink = void (*)(const char* message);

// Set up once per process (the converter library's constructor) and
// released at unload; both are safe to repeat.
void InitLibrary(TraceSink sink);
void DestroyLibrary();

// Reads size bytes at position into buffer; nonzero on success.
struct FileAccess {
  unsigned long length = 0;
  int (*read)(void* param, unsigned long position, unsigned char* buffer,
              unsigned long size) = nullptr;
  void* param = nullptr;
};

struct PageSize {
  double width = 0;   // points, crop box after /Rotate
  double height = 0;
};

// x' = a x + c y + e, y' = b x + d y + f
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

class Document {
 public:
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  int PageCount() const;
  // The /P flags, or -1 when the document is not encrypted.
  long Permissions() const;
  // An Info entry ("Title", "Author" ...) as Unicode; empty when absent.
  std::wstring MetaText(const char* key) const;
  // A name entry of the catalog ("PageMode", "PageLayout"); empty when
  // absent or not a name.
  std::string CatalogName(const char* key) const;
  // False for an index out of range.
  bool GetPageSize(int index, PageSize* size) const;
  // User space to the displayed page (origin at the crop box's displayed
  // lower-left corner, y up, /Rotate applied clockwise).
  bool GetPageMatrix(int index, Matrix* matrix) const;

  struct Impl;
  explicit Document(std::unique_ptr<Impl> impl);
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// A null result leaves the reason in *error (one of LoadError). The password
// is tried as user and as owner password; null means none.
std::unique_ptr<Document> LoadDocument(const char* path, const char* password,
                                       int* error);
std::unique_ptr<Document> LoadMemDocument(const void* data, size_t size,
                                          const char* password, int* error);
std::unique_ptr<Document> LoadCustomDocument(const FileAccess& access,
                                             const char* password, int* error);

}  // namespace pdf_engine

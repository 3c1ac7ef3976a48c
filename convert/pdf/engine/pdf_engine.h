// The PDF engine as the converter sees it: documents opened from a path,
// memory or a block reader, and their pages. poppler stays behind this
// header; no poppler type appears here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// Where a link, an outline item or the open action leads. zoom_mode is 1
// XYZ, 2 Fit, 3 FitH, 4 FitV, 5 FitR, 6 FitB, 7 FitBH, 8 FitBV, 0 unknown.
struct Destination {
  int page_index = -1;          // -1 when the page is not in the document
  int zoom_mode = 0;
  std::vector<double> numbers;  // every array element, non-numbers as 0
};

// One outline item, in depth-first order; level 0 for the top items.
struct OutlineEntry {
  int level = 0;
  std::wstring title;
  bool has_dest = false;  // its /Dest, else its action's destination
  Destination dest;
  int count = 0;          // /Count; positive when shown open
};

// Bounds of the outline walk: deeper items and items past the count are
// left out, and an item met twice (a /First or /Next cycle) ends its run.
constexpr int kMaxOutlineDepth = 64;
constexpr int kMaxOutlineItems = 100000;

// What the catalog's /OpenAction holds.
enum OpenActionKind : int { kOpenNone = 0, kOpenDestination = 1, kOpenAction = 2 };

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

  // A boolean of the catalog's /ViewerPreferences; false when the key is
  // absent or not a boolean.
  bool ViewerPreference(const char* key, bool* value) const;
  // The kind of /OpenAction, and its destination: the array itself, or the
  // destination of a GoTo action. False when there is none.
  int OpenAction() const;
  bool GetOpenActionDest(Destination* dest) const;
  // The catalog's /URI /Base; empty when absent.
  std::string UriBase() const;
  // The outline tree flattened depth first, within the walk's bounds.
  std::vector<OutlineEntry> Outlines() const;

  // Opens the file at path again in place of what is open now (after the
  // file was rewritten). On failure the old document stays.
  bool Reopen(const char* path, const char* password, int* error);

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

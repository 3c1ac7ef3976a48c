// Opening documents through poppler and the questions asked of the whole
// document and of a page's size.
#include "pdf/engine/pdf_engine.h"
#include "pdf/engine/pdf_document_impl.h"

#include <ErrorCodes.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <XRef.h>
#include <UTF.h>
#include <goo/GooString.h>
#include <goo/gmem.h>

#include <Page.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace pdf_engine {

// Bytes a memory or block-reader document may hold; poppler reads the whole
// buffer, so a wild length from a caller must not become a wild allocation.
constexpr unsigned long kMaxDocumentBytes = 1ul << 31;

Document::Document(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The destructor is defaulted here, where Impl is a complete type; in the header unique_ptr would
// have to delete an incomplete one.
Document::~Document() = default;

// A negative count is turned into 0, so the index checks in GetPageSize and GetPageMatrix then
// reject every index.
int Document::PageCount() const {
  int count = impl_->doc->getNumPages();
  return count > 0 ? count : 0;
}

long Document::Permissions() const {
  XRef* xref = impl_->doc->getXRef();
  if (!xref || !xref->isEncrypted()) return -1;
  // Going through int32_t keeps the sign whatever the width of long: the bits 0xFFFFF0C0 come out
  // as -3904. An encrypted document with every bit set also gives -1.
  return static_cast<long>(static_cast<int32_t>(xref->getPermFlags()));
}

std::wstring Document::MetaText(const char* key) const {
  if (!key || !*key) return {};
  std::unique_ptr<GooString> raw = impl_->doc->getDocInfoStringEntry(key);
  if (!raw) return {};
  // PDFDocEncoding or UTF-16 with its byte-order mark, to code points.
  Unicode* units = nullptr;
  int count = TextStringToUCS4(raw->toStr(), &units);
  std::wstring text;
  // Zero units are dropped, so the text holds no embedded terminator.
  for (int i = 0; i < count; ++i)
    if (units[i]) text += static_cast<wchar_t>(units[i]);
  // TextStringToUCS4 hands over an array from poppler's own allocator, hence gfree and not delete;
  // a null pointer is fine.
  gfree(units);
  return text;
}

std::string Document::CatalogName(const char* key) const {
  if (!key || !*key) return {};
  XRef* xref = impl_->doc->getXRef();
  if (!xref) return {};
  Object catalog = xref->getCatalog();
  if (!catalog.isDict()) return {};
  Object value = catalog.dictLookup(key);
  // The name comes back without its slash: /PageMode /UseOutlines gives "UseOutlines".
  return value.isName() ? std::string(value.getName()) : std::string();
}

bool Document::GetPageSize(int index, PageSize* size) const {
  if (!size || index < 0 || index >= PageCount()) return false;
  PDFDoc& doc = *impl_->doc;
  // Indexes here start at 0, poppler's page numbers at 1.
  Page* page = doc.getPage(index + 1);
  if (!page) return false;
  double w = page->getCropWidth();
  double h = page->getCropHeight();
  int rotate = page->getRotate();  // poppler keeps it in 0, 90, 180, 270
  // A quarter turn exchanges the sides: a 595 x 842 crop box with /Rotate 90 is reported as 842 x
  // 595.
  if (rotate == 90 || rotate == 270) std::swap(w, h);
  size->width = w;
  size->height = h;
  return true;
}

bool Document::GetPageMatrix(int index, Matrix* matrix) const {
  if (!matrix || index < 0 || index >= PageCount()) return false;
  Page* page = impl_->doc->getPage(index + 1);
  if (!page) return false;
  const PDFRectangle* box = page->getCropBox();
  // The two corners of a box may be stored in either order, and the offsets below need the true
  // minimum and maximum.
  double x0 = std::min(box->x1, box->x2), x1 = std::max(box->x1, box->x2);
  double y0 = std::min(box->y1, box->y2), y1 = std::max(box->y1, box->y2);
  // Each case moves the crop corner that ends up lower left to the origin. With a box of 0 0 600
  // 800 and a rotation of 90, x' = y - 0 and y' = 600 - x: the corner (600, 0) lands on (0, 0),
  // and (0, 0) on (0, 600), the displayed top left.
  switch (page->getRotate()) {
    case 90: *matrix = {0, -1, 1, 0, -y0, x1}; break;
    case 180: *matrix = {-1, 0, 0, -1, x1, y1}; break;
    case 270: *matrix = {0, 1, -1, 0, y1, -x0}; break;
    default: *matrix = {1, 0, 0, 1, -x0, -y0}; break;
  }
  return true;
}

namespace {

// poppler reports every failed decryption as errEncrypted; a handler it does
// not know shows in the trailer's /Encrypt /Filter.
bool HasUnknownSecurityHandler(PDFDoc& doc) {
  XRef* xref = doc.getXRef();
  if (!xref) return false;
  Object encrypt = xref->getTrailerDict()->dictLookup("Encrypt");
  if (!encrypt.isDict()) return false;
  Object filter = encrypt.dictLookup("Filter");
  // Only a handler that is named and is not Standard counts; with no readable /Filter the failure
  // stays a password error.
  return filter.isName() && !filter.isName("Standard");
}

int MapOpenError(PDFDoc& doc) {
  switch (doc.getErrorCode()) {
    case errOpenFile:
    case errFileIO:
      return kErrFile;
    case errEncrypted:
      return HasUnknownSecurityHandler(doc) ? kErrSecurity : kErrPassword;
    case errBadCatalog:
    case errDamaged:
      return kErrFormat;
    default:
      return kErrUnknown;
  }
}

// Null gives no password at all, while an empty string gives a password that is present and empty.
std::optional<GooString> Password(const char* password) {
  if (!password) return std::nullopt;
  return GooString(password);
}

// poppler tries the owner password first, then the user password; giving the
// same text as both tries it both ways.
std::unique_ptr<Document> Finish(std::unique_ptr<Document::Impl> impl,
                                 int* error) {
  // The common end of every load: *error is written on success too, and on failure the Impl dies
  // here with its PDFDoc and bytes.
  int code = kErrSuccess;
  if (!impl->doc || !impl->doc->isOk()) {
    code = impl->doc ? MapOpenError(*impl->doc) : kErrUnknown;
  }
  if (error) *error = code;
  if (code != kErrSuccess) return nullptr;
  return std::make_unique<Document>(std::move(impl));
}

std::unique_ptr<Document> FromBytes(std::vector<char> bytes,
                                    const char* password, int* error) {
  auto impl = std::make_unique<Document::Impl>();
  // The bytes must reach their final place before the stream is made, since MemStream keeps only a
  // pointer to them. Impl lives on the heap, so passing its unique_ptr on does not move them, and
  // bytes is declared before doc, so the PDFDoc is destroyed first.
  impl->bytes = std::move(bytes);
  auto* stream = new MemStream(impl->bytes.data(), 0,
                               static_cast<Goffset>(impl->bytes.size()),
                               Object(objNull));
  // PDFDoc owns the stream from here on.
  impl->doc = std::make_unique<PDFDoc>(stream, Password(password),
                                       Password(password));
  return Finish(std::move(impl), error);
}

}  // namespace

std::unique_ptr<Document> LoadDocument(const char* path, const char* password,
                                       int* error) {
  if (!path || !*path) {
    if (error) *error = kErrFile;
    return nullptr;
  }
  auto impl = std::make_unique<Document::Impl>();
  impl->doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path),
                                       Password(password), Password(password));
  return Finish(std::move(impl), error);
}

std::unique_ptr<Document> LoadMemDocument(const void* data, size_t size,
                                          const char* password, int* error) {
  if (!data || size == 0) {
    if (error) *error = kErrFormat;
    return nullptr;
  }
  // The limit itself, 2147483648 bytes, still passes.
  if (size > kMaxDocumentBytes) {
    if (error) *error = kErrFile;
    return nullptr;
  }
  const char* begin = static_cast<const char*>(data);
  // The data is copied, so the caller may release its buffer once this returns.
  return FromBytes(std::vector<char>(begin, begin + size), password, error);
}

std::unique_ptr<Document> LoadCustomDocument(const FileAccess& access,
                                             const char* password, int* error) {
  if (!access.read || access.length == 0) {
    // A missing reader counts as a file error, a reader with length 0 as a format error.
    if (error) *error = access.read ? kErrFormat : kErrFile;
    return nullptr;
  }
  if (access.length > kMaxDocumentBytes) {
    if (error) *error = kErrFile;
    return nullptr;
  }
  std::vector<char> bytes(access.length);
  constexpr unsigned long kBlock = 64 * 1024;
  // Blocks are asked for in rising order and the last one is cut to what remains: 150000 bytes are
  // read as 65536, 65536 and 18928. The whole document is in memory before parsing starts, so the
  // reader is not called after this function returns.
  for (unsigned long pos = 0; pos < access.length; pos += kBlock) {
    unsigned long n = std::min(kBlock, access.length - pos);
    // One failed block ends the load; a partly filled buffer is never parsed.
    if (!access.read(access.param, pos,
                     reinterpret_cast<unsigned char*>(bytes.data() + pos), n)) {
      if (error) *error = kErrFile;
      return nullptr;
    }
  }
  return FromBytes(std::move(bytes), password, error);
}

}  // namespace pdf_engine

/*
 * Signs a PDF by appending an incremental update, so the original bytes stay in front unchanged.
 * WriteSignedPdf has poppler add a signature value with placeholders, a widget on the chosen page
 * and an entry in the form, and saves this to a part file. SealUpdate then works on the raw bytes:
 * it fills in ByteRange, digests all but the Contents string, and puts the signer's value there.
 * That order matters, since ByteRange is itself among the digested bytes. The part file replaces
 * the target only when all this has succeeded. SignedValueOf goes the other way and takes the
 * value out of its zero-padded field.
 */
#include "pdf_sign_writer.h"

#include <Object.h>
#include <Dict.h>
#include <GlobalParams.h>
#include <Array.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>
#include <goo/GooString.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace pdftool {
namespace {

// Ten digits hold the place of each offset, so real ones can be written over them without moving a
// byte. The number needs long long, being beyond 32 bits.
constexpr long long kPlaceholder = 9999999999LL;

// Poppler needs its global parameters before a document is opened. Ones already set by the host
// process are kept, and call_once lets concurrent callers wait for the first.
void EnsureGlobalParams() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  });
}

Object Text(const std::string& utf8) { return Object(new GooString(utf8)); }

Object NameObject(const char* name) { return Object(objName, name); }

// A stream object over bytes that outlive the save.
Object BytesStream(XRef* xref, const std::vector<unsigned char>& bytes) {
  static char empty = 0;
  // An empty vector may give a null data(), so one static byte stands in. MemStream does not copy,
  // so the bytes must stay in place until the save is done.
  char* buffer = bytes.empty() ? &empty : reinterpret_cast<char*>(const_cast<unsigned char*>(bytes.data()));
  Dict* dict = new Dict(xref);
  dict->add("Length", Object(static_cast<int>(bytes.size())));
  return Object(static_cast<Stream*>(new MemStream(buffer, 0, bytes.size(), Object(dict))));
}

Object ExtraSignInfo(XRef* xref, const PdfSignParams& params) {
  Dict* info = new Dict(xref);
  info->add("ProviderName", Text(params.providerName));
  info->add("Company", Text(params.company));
  info->add("Version", Text(params.version));
  info->add("DateTime", Text(params.dateTime));
  info->add("SignatureMethod", Text(params.signatureMethod));
  info->add("CheckMethod", Text(params.checkMethod));
  info->add("SignType", Text(params.type));
  std::string baseLoc = params.signatureFile;
  // "Doc/Sign.dat" becomes "/Doc/Sign.dat", while an empty path stays empty.
  if (!baseLoc.empty() && baseLoc[0] != '/') baseLoc.insert(baseLoc.begin(), '/');
  info->add("BaseLoc", Text(baseLoc));
  // A PDF stream must be an indirect object, so the seal is added on its own and only referred to
  // here.
  info->add("SealData", Object(xref->addIndirectObject(BytesStream(xref, params.seal))));
  Array* seals = new Array(xref);
  for (const PdfSignStamp& stamp : params.stamps) {
    Dict* seal = new Dict(xref);
    seal->add("PageRef", Object(stamp.page));
    seal->add("ID", Object(stamp.annotId));
    seal->add("Boundary", Text(stamp.boundary));
    seals->add(Object(seal));
  }
  info->add("AnnotationSeals", Object(seals));
  return Object(info);
}

Object SignatureValue(XRef* xref, const PdfSignParams& params) {
  Dict* value = new Dict(xref);
  value->add("Type", NameObject("Sig"));
  value->add("Filter", NameObject("pdftool"));
  value->add("SubFilter", NameObject("OES.SignedValue"));
  Array* range = new Array(xref);
  range->add(Object(0));
  // With the leading 0 these make the four numbers of two ranges. SealUpdate later overwrites
  // them.
  for (int i = 0; i < 3; ++i) range->add(Object(kPlaceholder));
  value->add("ByteRange", Object(range));
  // Must come after ByteRange, because SealUpdate searches for it from that key onwards. The zero
  // bytes are written as twice as many hex digits, which is the room for the signature.
  value->add("Contents", Object(objHexString, new GooString(std::string(kContentsBytes, '\0'))));
  value->add("ExtraSignInfo", ExtraSignInfo(xref, params));
  return Object(value);
}

// The widget's Rect in the page's own space: the box is in points from the
// page's top-left corner, y downwards.
Object WidgetRect(XRef* xref, const PdfSignParams& params, const PDFRectangle& media) {
  const double left = media.x1 + params.box[0];
  const double right = media.x1 + params.box[2];
  // PDF counts y upwards, so the box is measured down from the media box's upper edge. On a page
  // of 595x842 at the origin, the box 100, 50, 200, 120 gives the rectangle 100, 722, 200, 792.
  const double bottom = media.y2 - params.box[1];
  const double top = media.y2 - params.box[3];
  Array* rect = new Array(xref);
  // Sorting puts the lower-left corner first, whichever two opposite corners the box names.
  rect->add(Object(std::min(left, right)));
  rect->add(Object(std::min(bottom, top)));
  rect->add(Object(std::max(left, right)));
  rect->add(Object(std::max(bottom, top)));
  return Object(rect);
}

// Appends `item` to the array under `key` of `dict` (a copy); an indirect
// array is replaced in the update, a direct one in the dictionary itself.
void AppendToArray(XRef* xref, Dict* dict, const char* key, Object item) {
  // lookupNF does not follow a reference, so an indirect array can be told from a direct one.
  Object entry = dict->lookupNF(key).copy();
  if (entry.isRef()) {
    Object target = xref->fetch(entry.getRef());
    if (target.isArray()) {
      Object array(target.getArray()->copy(xref));
      array.arrayAdd(std::move(item));
      xref->setModifiedObject(&array, entry.getRef());
      return;
    }
  }
  // Starts from an empty array when the key is missing or leads to something other than an array.
  Object array(entry.isArray() ? entry.getArray()->copy(xref) : new Array(xref));
  array.arrayAdd(std::move(item));
  dict->set(key, std::move(array));
}

void AddFieldToForm(XRef* xref, Ref field) {
  const Ref rootRef = {xref->getRootNum(), xref->getRootGen()};
  Object root = xref->fetch(rootRef);
  if (!root.isDict()) return;
  // Changes are made on copies and handed to the xref, which marks the object as modified so that
  // the incremental save writes it.
  Object catalog(root.getDict()->copy(xref));
  Object formEntry = catalog.dictLookupNF("AcroForm").copy();
  if (formEntry.isRef()) {
    Object form = xref->fetch(formEntry.getRef());
    if (form.isDict()) {
      Object copy(form.getDict()->copy(xref));
      AppendToArray(xref, copy.getDict(), "Fields", Object(field));
      // Bit 1 says that signatures exist, bit 2 that the file should only be appended to.
      copy.dictSet("SigFlags", Object(3));
      xref->setModifiedObject(&copy, formEntry.getRef());
      return;
    }
  }
  // A form that is direct or absent lives in the catalog, so here the catalog itself is rewritten.
  // An indirect form above leaves the catalog alone.
  Object form(formEntry.isDict() ? formEntry.getDict()->copy(xref) : new Dict(xref));
  AppendToArray(xref, form.getDict(), "Fields", Object(field));
  form.dictSet("SigFlags", Object(3));
  catalog.dictSet("AcroForm", std::move(form));
  xref->setModifiedObject(&catalog, rootRef);
}

bool ReadFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the last bytes, so a failed write shows up in the test that follows.
  out.close();
  return !out.fail();
}

// Fills ByteRange and Contents of the update written after `from`.
int SealUpdate(std::string* file, std::size_t from, Digester& digester, pdfsignature::ISigner& signer) {
  // Starts at the update, so that the keys of an earlier signature in the original are not
  // matched.
  const std::size_t rangeKey = file->find("/ByteRange", from);
  const std::size_t contentsKey =
      rangeKey == std::string::npos ? rangeKey : file->find("/Contents", rangeKey);  // next key of the value
  if (rangeKey == std::string::npos || contentsKey == std::string::npos) return kSignTargetUnwritable;
  const std::size_t open = file->find('[', rangeKey);
  const std::size_t close = file->find(']', open);
  const std::size_t start = file->find('<', contentsKey);
  const std::size_t end = file->find('>', start);
  if (open == std::string::npos || close == std::string::npos || start == std::string::npos ||
      end == std::string::npos || end - start - 1 != 2u * kContentsBytes)
    return kSignTargetUnwritable;
  const std::size_t after = end + 1;
  char range[128];
  // The gap runs from '<' through '>'. Were start 5000, end 5009 and the file 6000 bytes long, the
  // text would be "0 5000 5010 990".
  const int written = std::snprintf(range, sizeof(range), "0 %zu %zu %zu", start, after, file->size() - after);
  if (written <= 0 || static_cast<std::size_t>(written) > close - open - 1) return kSignTargetUnwritable;
  std::string padded(range, written);
  // Spaces fill up the reserved room. The file keeps its length, so the offsets just computed and
  // those in the cross-reference data still hold.
  padded.resize(close - open - 1, ' ');
  file->replace(open + 1, padded.size(), padded);

  // Both parts go into one digest, in file order, after ByteRange has its final text.
  digester.Update(reinterpret_cast<const unsigned char*>(file->data()), start);
  digester.Update(reinterpret_cast<const unsigned char*>(file->data()) + after, file->size() - after);
  const std::vector<unsigned char> digest = digester.Finish();
  if (digest.empty() || !signer.sign(digest.data(), static_cast<int>(digest.size())) || !signer.hasSecondOutput())
    return kSignSignerFailed;
  const unsigned char* value = signer.secondOutput();
  const int length = signer.secondOutputLength();
  if (value == nullptr || length <= 0) return kSignSignerFailed;
  // A value that does not fit is refused, as a longer string would shift the bytes already
  // digested.
  if (length > kContentsBytes) return kSignValueTooLarge;
  static const char kHex[] = "0123456789abcdef";
  // Two digits per byte, from just after '<'. Digits beyond the value stay '0', the padding that
  // SignedValueOf deals with.
  for (int i = 0; i < length; ++i) {
    (*file)[start + 1 + 2 * i] = kHex[value[i] >> 4];
    (*file)[start + 2 + 2 * i] = kHex[value[i] & 15];
  }
  return kSignOk;
}

}  // namespace

int WriteSignedPdf(const std::string& source, const std::string& target, const PdfSignParams& params,
                   Digester& digester, pdfsignature::ISigner& signer) {
  EnsureGlobalParams();
  // Kept whole to check later that the saved file begins with exactly these bytes.
  std::string original;
  if (!ReadFile(source, &original)) return kSignSourceUnreadable;
  auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(source));
  if (!doc->isOk()) return kSignSourceUnreadable;
  if (params.pageIndex < 0 || params.pageIndex >= doc->getNumPages()) return kSignNoSuchPage;
  Catalog* catalog = doc->getCatalog();
  // pageIndex counts from 0 and poppler's pages from 1.
  Page* page = catalog->getPage(params.pageIndex + 1);
  const Ref pageRef = catalog->getPageRef(params.pageIndex + 1) ? *catalog->getPageRef(params.pageIndex + 1) : Ref::INVALID();
  if (page == nullptr || pageRef == Ref::INVALID()) return kSignNoSuchPage;
  XRef* xref = doc->getXRef();

  const Ref valueRef = xref->addIndirectObject(SignatureValue(xref, params));
  Dict* widget = new Dict(xref);
  widget->add("Type", NameObject("Annot"));
  widget->add("Subtype", NameObject("Widget"));
  widget->add("FT", NameObject("Sig"));
  // The value's object number makes the field name, so object 57 gives "Signature57".
  widget->add("T", Text("Signature" + std::to_string(valueRef.num)));
  // 4 for print plus 128 for locked.
  widget->add("F", Object(132));
  widget->add("Rect", WidgetRect(xref, params, *page->getMediaBox()));
  widget->add("P", Object(pageRef));
  widget->add("V", Object(valueRef));
  const Ref widgetRef = xref->addIndirectObject(Object(widget));

  Object pageObject = xref->fetch(pageRef);
  if (!pageObject.isDict()) return kSignNoSuchPage;
  Object pageCopy(pageObject.getDict()->copy(xref));
  AppendToArray(xref, pageCopy.getDict(), "Annots", Object(widgetRef));
  xref->setModifiedObject(&pageCopy, pageRef);
  AddFieldToForm(xref, widgetRef);

  // Written beside the target first, so a failure leaves the target as it was.
  const std::string part = target + ".pdftool-" + std::to_string(getpid());
  if (doc->saveAs(GooString(part), writeForceIncremental) != errNone) {
    std::remove(part.c_str());
    return kSignTargetUnwritable;
  }
  doc.reset();
  std::string file;
  // The matching front is what makes original.size() the start of the update, and it keeps earlier
  // signatures' byte ranges true.
  int code = ReadFile(part, &file) && file.compare(0, original.size(), original) == 0
                 ? SealUpdate(&file, original.size(), digester, signer)
                 : kSignTargetUnwritable;
  if (code == kSignOk && (!WriteFile(part, file) || std::rename(part.c_str(), target.c_str()) != 0))
    code = kSignTargetUnwritable;
  // After a successful rename there is nothing left under this name; after a failure this clears
  // the part file.
  std::remove(part.c_str());
  return code;
}

std::string SignedValueOf(const unsigned char* data, int length) {
  if (data == nullptr || length <= 0) return {};
  // A DER element: tag, then a short or long length.
  if (length >= 2 && (data[0] & 0x20) != 0) {
    // Below 0x80 this byte is the length itself; otherwise its low bits count the length bytes
    // that follow. For 30 82 01 0a the count is 2, the size 266 and the header 4, so 270 bytes are
    // returned.
    std::size_t size = data[1];
    std::size_t header = 2;
    if (size & 0x80) {
      const int count = size & 0x7f;
      size = 0;
      if (count >= 1 && count <= 4 && length >= 2 + count) {
        for (int i = 0; i < count; ++i) size = (size << 8) | data[2 + i];
        header += count;
      } else {
        // One more than all the data, so the fit test below fails and the zero trimming is used
        // instead.
        size = static_cast<std::size_t>(length) + 1;  // not DER
      }
    }
    if (header + size <= static_cast<std::size_t>(length))
      return std::string(reinterpret_cast<const char*>(data), header + size);
  }
  // Without a fitting DER element the end is found by dropping trailing zeros; data of zeros alone
  // gives an empty string.
  int end = length;
  while (end > 0 && data[end - 1] == 0) --end;
  return std::string(reinterpret_cast<const char*>(data), end);
}

}  // namespace pdftool

// Stand-in for the outside merge library YuConvert: keeps a PDF list and a
// TIFF list until they are cleared, merges them for real, and journals
// every call (README.md).
#include "YuConvert.h"
#include "merge.h"
#include "script.h"

#include <w32/path.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr char kScript[] = "YUCONVERT_SCRIPT";

// One lock covers the lists and the TIFF options. Each entry point holds it for the whole call,
// merge and journal line included, so calls from several threads run one after another and are
// journaled in that order.
struct Lists {
  std::mutex lock;
  std::vector<std::string> pdf, tiff;  // host paths
  // Until SetTifCodeOption is called, -1 makes CodecOfType choose LZW.
  int tiffType = -1;
  int tiffQuality = 75;
};

Lists& TheLists() {
  static Lists lists;  // goes with the library when it is unloaded
  return lists;
}

// Passing a null pointer to %s is undefined, so the journal gets this text instead.
const char* Shown(const char* text) { return text ? text : "(null)"; }

// The caller holds the lock. The path is converted here, once, and whether the file exists shows
// only at the merge.
int Add(std::vector<std::string>& list, const char* path) {
  if (!path) return 0;
  list.push_back(w32::ToHostPath(std::string(path)));
  return 1;
}

// The constructor of this one global runs when the library is loaded, its destructor when it is
// unloaded.
struct LoadJournal {
  LoadJournal() { standin::Journal(kScript, "load"); }
  ~LoadJournal() { standin::Journal(kScript, "unload"); }
} g_loadJournal;

}  // namespace

extern "C" {

int AddFileToPDFList(const char* imagePath) {
  Lists& l = TheLists();
  std::lock_guard<std::mutex> guard(l.lock);
  int result = Add(l.pdf, imagePath);
  standin::Journal(kScript, "AddFileToPDFList %s -> %d", Shown(imagePath), result);
  return result;
}

// A null path or an empty list gives 0 without touching any file. The journal shows the quality as
// passed, before the merge clamps it.
int ConvertToPDF(const char* pdfPath, int quality) {
  Lists& l = TheLists();
  std::lock_guard<std::mutex> guard(l.lock);
  int result = 0;
  if (pdfPath && !l.pdf.empty())
    result = yuconvert::MergeToPdf(l.pdf, w32::ToHostPath(std::string(pdfPath)), quality) ? 1 : 0;
  standin::Journal(kScript, "ConvertToPDF %s %d -> %d", Shown(pdfPath), quality, result);
  return result;
}

// 0 spares the TIFF list, 1 spares the PDF list, and 2 empties both. The TIFF options stay as set.
int ClearConvert(int which) {
  Lists& l = TheLists();
  std::lock_guard<std::mutex> guard(l.lock);
  if (which != 1) l.pdf.clear();
  if (which != 0) l.tiff.clear();
  standin::Journal(kScript, "ClearConvert %d -> 1", which);
  return 1;
}

int AddFileToTIFList(const char* imagePath) {
  Lists& l = TheLists();
  std::lock_guard<std::mutex> guard(l.lock);
  int result = Add(l.tiff, imagePath);
  standin::Journal(kScript, "AddFileToTIFList %s -> %d", Shown(imagePath), result);
  return result;
}

// Keeps both values as given; the type is mapped and the quality clamped at the merge. They hold
// for every later TIFF until the next call.
int SetTifCodeOption(int type, int quality) {
  Lists& l = TheLists();
  std::lock_guard<std::mutex> guard(l.lock);
  l.tiffType = type;
  l.tiffQuality = quality;
  standin::Journal(kScript, "SetTifCodeOption %d %d -> 1", type, quality);
  return 1;
}

int ConvertToTif(const char* tifPath) {
  Lists& l = TheLists();
  std::lock_guard<std::mutex> guard(l.lock);
  int result = 0;
  if (tifPath && !l.tiff.empty())
    result = yuconvert::MergeToTiff(l.tiff, w32::ToHostPath(std::string(tifPath)),
                                    yuconvert::CodecOfType(l.tiffType), l.tiffQuality)
                 ? 1
                 : 0;
  standin::Journal(kScript, "ConvertToTif %s -> %d", Shown(tifPath), result);
  return result;
}

}  // extern "C"

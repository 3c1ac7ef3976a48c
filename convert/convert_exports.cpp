// The library's exports. Each takes the library-wide lock, performs the
// per-call set-up and owns one base-library context for its call.
#include <w32/module.h>
#include <w32/types.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "base/ca_charset.h"
#include "convert_frame.h"
#include "convert_log.h"
#include "convert_qt.h"
#include "image_to_ofd.h"
#include "ofd_to_image.h"
#include "ofd/cofd_doc_info.h"
#include "ofd/cofd_package.h"
#include "ofd/ofd_xml.h"
#include "pdf/pdf_to_ofd.h"

namespace {

// Ratios at 0 or at and above 100 mean "keep the resolution".
float NormaliseRatio(float ratio) {
  // Ratios of 0, 100 and 250 all come back as 100, while 50 fails both tests and is returned
  // unchanged.
  if ((ratio >= -0.000001f && ratio <= 0.000001f) || ratio - 100.0f >= -0.000001f) {
    LogMessage("fCompressionRatio is 100");
    return 100.0f;
  }
  return ratio;
}

bool FileExists(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0;
}

CCA_WString Wide(const std::string& utf8) { return CA_UTF8ToWide(utf8.c_str()); }

// DocInfo sits first in its DocBody, before DocRoot; a new DocID is a
// random UUID's 32 hexadecimal digits.
void FillDocInfo(ICA_XMLNode* docBody, bool existing) {
  ICA_XMLNode* element = docBody->GetChild("DocInfo", 0);
  // Inserting at index 0 keeps DocInfo ahead of the other children when an existing body lacks it.
  if (!element) element = OFD_InsertChild(docBody, 0, "DocInfo");
  COFD_DocInfo info(element);
  // An ID already present is kept, so a document retains its identity when another image is added.
  if (info.GetDocID().IsEmpty()) info.SetDocID(Wide(convert_qt::NewUuidText()).GetCStr());
  const CCA_WString today = Wide(convert_qt::TodayText());
  if (existing) info.SetModDate(today.GetCStr());
  else info.SetCreationDate(today.GetCStr());
}

// Opens the destination, or makes a new package; null when an existing
// destination is no loadable package.
std::unique_ptr<COFD_Package> OpenPackage(const std::string& hostDest, bool existing) {
  std::unique_ptr<COFD_Package> package(new COFD_Package);
  if (existing) {
    if (package->LoadFile(hostDest.c_str(), nullptr, 0) != OFD_OK || !package->GetRoot()) return nullptr;
  } else {
    package->Create();
  }
  // Guarantees that GetDocBody(0) gives the caller a body to put DocInfo in; a null return frees
  // the package through its unique_ptr.
  if (!package->GetDocBody(0) && !package->AddDocBody()) return nullptr;
  return package;
}

// Writes a new package; its folder is made first when missing.
bool SaveNewPackage(COFD_Package* package, const std::string& hostDest) {
  // Made absolute first because a bare name such as out.ofd has an empty parent path, which
  // is_directory would reject.
  const std::filesystem::path folder = std::filesystem::absolute(hostDest).parent_path();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    // create_directories returns false when it creates nothing, so the is_directory test must come
    // first or a folder already there would count as a failure.
    const bool made = std::filesystem::create_directories(folder, ec) && !ec;
    LogMessage(folder.string() + (made ? "mkpath true" : "mkpath failed"));
    if (!made) return false;
  }
  // The comparison is case-sensitive, unlike the caller's: out.ofd is saved under that name,
  // out.OFD as out.OFD.ofd.
  const std::string target = FileSuffix(hostDest) == "ofd" ? hostDest : hostDest + ".ofd";
  return package->SaveAs(Wide(target).GetCStr()) != 0;
}

bool ImageToOfdLocked(const char* srcImagePath, const char* destOfdPath, float compressionRatio) {
  const float ratio = NormaliseRatio(compressionRatio);
  InitConverterEnvironment();
  // Declared before the package so that it is destroyed after it on every return.
  ConverterContext context;

  LogMessage(std::string("destofd is ") + (destOfdPath ? destOfdPath : ""));
  const std::string hostDest = HostPathOfArgument(destOfdPath);
  if (hostDest.empty() || LowerAscii(FileSuffix(hostDest)) != "ofd") return false;
  LogMessage(std::string("srcImagePath is ") + (srcImagePath ? srcImagePath : ""));
  const std::string hostSrc = HostPathOfArgument(srcImagePath);

  // Sampled once, before the package is opened or saved, because it picks three matching choices:
  // load or create, modification or creation date, Save or SaveNewPackage.
  const bool existing = FileExists(hostDest);
  std::unique_ptr<COFD_Package> package = OpenPackage(hostDest, existing);
  if (!package) {
    LogMessage("destofd is no OFD package");
    return false;
  }
  FillDocInfo(package->GetDocBody(0), existing);

  bool result = AddImageToOfd(hostSrc, package.get(), ratio);
  if (result) {
    result = existing ? package->Save() != 0 : SaveNewPackage(package.get(), hostDest);
    if (!result) LogMessage("destofd save failed");
  }
  package.reset();
  LogMessage("AddImageToOfd end");
  return result;
}

}  // namespace

// The lock is held while waiting because the converter thread has a single job slot, which a
// second caller would overwrite. Capturing the arguments by reference works since Run returns only
// after the job has finished.
extern "C" W32_EXPORT bool ImagetoOfd(const char* srcImagePath, const char* destOfdPath, float compressionRatio) {
  std::lock_guard<std::mutex> lock(ConverterLock());
  return RunOnConverterThread([&] { return ImageToOfdLocked(srcImagePath, destOfdPath, compressionRatio); });
}

extern "C" W32_EXPORT bool OfdtoImage(const char* srcOfdPath, const char* destDir, const char* imageSuffix, int dpi) {
  std::lock_guard<std::mutex> lock(ConverterLock());
  return RunOnConverterThread([&] { return OfdToImageLocked(srcOfdPath, destDir, imageSuffix, dpi); });
}

extern "C" W32_EXPORT bool PdftoOfd(const char* srcPdfPath, const char* destOfdPath) {
  std::lock_guard<std::mutex> lock(ConverterLock());
  return RunOnConverterThread([&] { return PdfToOfdLocked(srcPdfPath, destOfdPath); });
}

// Callers may import by number, so each number must stay with its name.
W32_ORDINAL_TABLE({1, "ImagetoOfd"}, {2, "OfdtoImage"}, {3, "PdftoOfd"});

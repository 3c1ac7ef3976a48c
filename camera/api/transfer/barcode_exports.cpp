// M_RecognizeBarcode: reads the barcodes of a picture file (or of a fresh
// capture of a device) and hands out the results pair by pair.
#include "MVCameraInterface.h"

#include "api/frame/api_call.h"
#include "api/frame/error_codes.h"
#include "api/session/session.h"
#include "api/session/session_registry.h"
#include "api/transfer/barcode_text.h"
#include "api/transfer/picture_source.h"
#include "imaging/barcode/barcode_picture.h"
#include "imaging/barcode/barcode_reader.h"
#include "imaging/files/ansi_path.h"
#include "imaging/files/picture_file.h"
#include "api/frame/session_lock.h"


using mvcam::ApiCall;
using mvcam::CMVCameraInterfacePrivate;
namespace err = mvcam::err;

namespace {

// Index 0 reads the source again: 0, a capture code, or -6 when the
// picture cannot be read (also for a path longer than 259 bytes in its
// 8-bit form, which the reader's buffer cannot hold).
int ReadBarcodes(CMVCameraInterfacePrivate& session, const wchar_t* source) {
  std::wstring path;
  int code = mvcam::ResolvePictureSource(session, source, L"BarcodeTmp", &path);
  if (code != err::kOk) return code;
  std::string ansi;
  if (!mvcam::ToAnsiPath(path.c_str(), 260, &ansi)) return err::kEmptyImage;
  mvcam::BarcodePicture picture = mvcam::BarcodePicture::FromFile(mvcam::HostPathOf(ansi));
  if (picture.empty()) return err::kEmptyImage;
  std::vector<std::string>& results = session.BarcodeResults();
  results.clear();
  mvcam::RecognizeBarcodesInSteps(results, picture, 131, 30);
  return err::kOk;
}

int CopyPair(const std::vector<std::string>& results, int index, wchar_t* type, wchar_t* text) {
  const size_t pairs = results.size() / 2;
  if (static_cast<unsigned>(index) >= pairs) return err::kNoBarcode;
  std::wstring typeText, symbolText;
  const size_t at = static_cast<size_t>(index) * 2;
  if (!mvcam::SymbolTextToWide(results[at], &typeText) || !mvcam::SymbolTextToWide(results[at + 1], &symbolText))
    return err::kBarcodeCopy;
  mvcam::CopyBounded(typeText, type, MVCAM_BARCODE_TYPE_CAPACITY);
  mvcam::CopyBounded(symbolText, text, MVCAM_BARCODE_TEXT_CAPACITY);
  return err::kOk;
}

}  // namespace

int WINAPI M_RecognizeBarcode(const wchar_t* source, int index, wchar_t* type, wchar_t* text) {
  const mvcam::SessionLock lock;
  ApiCall call("M_RecognizeBarcode", L"准备识别条码");
  if (!mvcam::UsablePath(source) || !type || !text) return call.BadArgument();
  CMVCameraInterfacePrivate* session = mvcam::CurrentSession();
  if (!session) return call.NoSession();
  if (index == 0) {
    int code = ReadBarcodes(*session, source);
    if (code != err::kOk) return call.Fail(code, L"条码识别失败");
  }
  return call.Finish(CopyPair(session->BarcodeResults(), index, type, text), L"条码识别成功",
                     L"获取条码识别结果失败");
}

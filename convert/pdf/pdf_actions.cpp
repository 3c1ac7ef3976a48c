// Actions and destinations of annotations, outlines and the open action:
// GoTo, URI, Sound and Rendition made into OFD actions, with the media they
// play stored as document resources.
#include "pdf/pdf_actions.h"

#include <cctype>
#include <algorithm>
#include <cmath>

#include "base/ca_charset.h"
#include "base/cca_memory_stream_reader.h"
#include "ofd/cofd_action.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_file.h"
#include "pdf/engine/pdf_action.h"
#include "pdf/engine/pdf_page.h"
#include "pdf/pdf_reader.h"

// Copies digits in groups of 4, 2, 2, 2, 2 and 2 and puts the separators between them, stopping at
// the first group that does not start with a digit. D:1999123123 gives 1999-12-31 23; a time zone
// after the seconds is dropped. Text without a digit after the optional D: gives an empty string,
// and the ranges of month or hour are not checked.
CCA_WString PdfDateToOfd(const std::string& text) {
  size_t i = text.compare(0, 2, "D:") == 0 ? 2 : 0;
  auto digit = [&text](size_t at) { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); };
  if (!digit(i)) return CCA_WString();
  std::string out;
  auto take = [&](size_t count) {
    for (size_t n = 0; n < count && digit(i); ++n) out += text[i++];
  };
  take(4);
  static const char* const kSeparators[] = {"-", "-", " ", ":", ":"};
  for (const char* separator : kSeparators) {
    if (!digit(i)) break;
    out += separator;
    take(2);
  }
  return CA_UTF8ToWide(out.c_str());
}

int PdfSoundVolume(double volume) {
  // Written as a negated test so that NaN also gives 0.
  if (!(volume > 0.0001)) return 0;
  if (volume >= 1.0) return 100;
  // Below 1.0 the result is 1 to 100: 0.005 gives 1, 0.5 gives 51.
  return static_cast<int>(volume * 100) % 100 + 1;
}

// Takes everything after the first separator: clip.wav with a dot gives wav, a.tar.gz gives
// tar.gz, audio/mpeg with a slash gives mpeg. Slashes and backslashes are left out so that the
// extension cannot add a folder to the stored name.
std::string PdfMediaExtension(const std::string& text, char separator) {
  const size_t at = text.find(separator);
  if (at == std::string::npos) return std::string();
  std::string out;
  for (size_t i = at + 1; i < text.size(); ++i)
    if (text[i] != '/' && text[i] != '\\') out += text[i];
  return out;
}

void PdfAttachmentFileName(const std::string& utf8Name, std::string* base, std::string* extension) {
  const size_t slash = utf8Name.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? utf8Name : utf8Name.substr(slash + 1);
  // The last dot splits: a.tar.gz gives a.tar and gz.
  const size_t dot = last.rfind('.');
  *base = dot == std::string::npos ? last : last.substr(0, dot);
  *extension = dot == std::string::npos ? std::string() : last.substr(dot + 1);
  // An empty base or one made of dots alone is no usable file name: .profile gives base attachment
  // and extension profile.
  if (base->find_first_not_of('.') == std::string::npos) *base = "attachment";
}

namespace {

std::string Utf8(const std::wstring& text) {
  const CCA_WString wide = CA_WCharToWide(text.c_str(), static_cast<int>(text.size()));
  return CA_WideToUTF8(wide.GetCStr()).GetCStr();
}

// Stores the bytes in DocumentRes and makes the MultiMedia naming them.
COFD_MultiMedia* StoreMedia(COFD_Document* document, int type, const std::string& extension,
                            const std::string& data) {
  if (!document || data.empty()) return nullptr;
  COFD_ResourceFile* documentRes = document->GetResourceFile(1);
  if (!documentRes) return nullptr;
  static const char* const kNames[] = {"image", "image", "audio", "video"};
  CCA_MemoryStreamReader reader(reinterpret_cast<const uint8_t*>(data.data()), static_cast<int>(data.size()), false);
  const CCA_String stored = documentRes->AddFile(kNames[type >= 1 && type <= 3 ? type : 1], extension.c_str(), &reader);
  // The MultiMedia is added only once the file is stored, so a failed store leaves no entry
  // without a file.
  if (stored.IsEmpty()) return nullptr;
  COFD_MultiMedia* media = document->AddMultiMedia();
  if (!media) return nullptr;
  media->SetType(type);
  media->SetMediaFile(stored.GetCStr());
  return media;
}

// OFD destination type of the engine's zoom mode (0 unknown, 1 XYZ ... 8 FitBV).
int DestType(int zoomMode) {
  // The index is the zoom mode. Modes 6 to 8 share the types of 2 to 4, and 0, like a mode outside
  // the table, gets the type of 2.
  static const int kTypes[] = {1, 0, 1, 2, 3, 4, 1, 2, 3};
  return zoomMode >= 0 && zoomMode <= 8 ? kTypes[zoomMode] : 1;
}

}  // namespace

CCA_WString COFD_PdfReader::ConvertPdfDate(const std::string& text) { return PdfDateToOfd(text); }

// Makes a new action that the caller owns, or gives null when a document is not set, the page
// index is negative or the page's size or matrix cannot be read.
COFD_ActionGoto* COFD_PdfReader::ConvertGoto(const pdf_engine::Destination& dest) {
  if (!m_pdfDoc || !m_document || dest.page_index < 0) return nullptr;
  pdf_engine::PageSize size;
  pdf_engine::Matrix pageMatrix;
  if (!m_pdfDoc->GetPageSize(dest.page_index, &size) || !m_pdfDoc->GetPageMatrix(dest.page_index, &pageMatrix))
    return nullptr;
  const double k = 25.4 / 72;
  // Turns points into millimetres with y running downwards: on a page 792 high with an identity
  // page matrix, y 792 becomes 0 and y 0 becomes 279.4.
  const pdf_engine::Matrix d =
      pdf_engine::Concat(pageMatrix, pdf_engine::Matrix{k, 0, 0, -k, 0, size.height * k});
  const std::vector<double>& e = dest.numbers;
  // Numbers missing from a short array read as 0; the coordinates start at index 2.
  auto at = [&e](size_t i) { return i < e.size() ? e[i] : 0.0; };
  // A coordinate off the page falls back to the left or top edge: on a page 612 wide, x 700
  // becomes 0.
  auto left = [&](double x) { return x < 0 || x > size.width ? 0.0 : x; };
  auto top = [&](double y) { return y < 0 || y > size.height ? size.height : y; };
  auto* action = new COFD_ActionGoto();
  action->m_event = OFD_EVENT_CLICK;
  action->m_pageNum = dest.page_index;
  action->m_pageID = m_document->GetPageID(dest.page_index);
  action->m_destType = DestType(dest.zoom_mode);
  switch (dest.zoom_mode) {
    case 1: {  // XYZ
      double x = left(at(2)), y = top(at(3));
      pdf_engine::TransformPoint(d, &x, &y);
      action->m_left = static_cast<float>(x);
      action->m_top = static_cast<float>(y);
      action->m_zoom = static_cast<float>(at(4));
      break;
    }
    case 3: case 7: {  // FitH, FitBH
      double x = 0, y = top(at(2));
      pdf_engine::TransformPoint(d, &x, &y);
      action->m_top = static_cast<float>(y);
      break;
    }
    case 4: case 8: {  // FitV, FitBV
      double x = left(at(2)), y = 0;
      pdf_engine::TransformPoint(d, &x, &y);
      action->m_left = static_cast<float>(x);
      break;
    }
    case 5: {  // FitR
      const pdf_engine::Rect box =
          pdf_engine::TransformRect(d, pdf_engine::RectFromCorners(left(at(2)), top(at(3)), left(at(4)), top(at(5))));
      action->m_left = static_cast<float>(box.left);
      // After the flip the upper edge has the smaller y, whichever field TransformRect put it in.
      action->m_top = static_cast<float>(std::min(box.top, box.bottom));
      action->m_right = static_cast<float>(box.right);
      action->m_bottom = static_cast<float>(std::max(box.top, box.bottom));
      break;
    }
    default: break;
  }
  return action;
}

// Returns a new action for the caller to own, or null for a type or content it cannot carry over.
// Media is stored before the action is created, so a failed store returns without an action to
// free.
COFD_Action* COFD_PdfReader::ConvertAction(const pdf_engine::Action& source) {
  switch (source.type) {
    case pdf_engine::kActionGoTo:
      return source.has_dest ? ConvertGoto(source.dest) : nullptr;
    case pdf_engine::kActionUri: {
      auto* action = new COFD_ActionURI();
      action->m_event = OFD_EVENT_DO;
      action->m_uri = CA_UTF8ToWide(source.uri.c_str());
      return action;
    }
    case pdf_engine::kActionSound: {
      if (!source.has_file || !source.file.has_embedded) return nullptr;
      COFD_MultiMedia* media = StoreMedia(m_document, COFD_MultiMedia::kAudio,
                                          PdfMediaExtension(Utf8(source.file.name), '.'), source.file.data);
      if (!media) return nullptr;
      auto* action = new COFD_ActionSound();
      action->m_event = OFD_EVENT_CLICK;
      action->m_resourceID = static_cast<int>(media->GetID());
      action->m_volume = PdfSoundVolume(source.volume);
      action->m_repeat = source.repeat;
      action->m_synchronous = source.synchronous;
      return action;
    }
    case pdf_engine::kActionRendition: {
      if (source.rendition_kind != "MR" || !source.has_file || !source.file.has_embedded) return nullptr;
      const std::string& type = source.content_type;
      // Without a slash find gives npos and the whole text becomes major. video/mp4 gives major
      // video and extension mp4; a type such as image/png ends with null below.
      const std::string major = type.substr(0, type.find('/'));
      const int kind = major == "audio" ? COFD_MultiMedia::kAudio
                       : major == "video" ? COFD_MultiMedia::kVideo : 0;
      if (!kind) return nullptr;
      COFD_MultiMedia* media = StoreMedia(m_document, kind, PdfMediaExtension(type, '/'), source.file.data);
      if (!media) return nullptr;
      if (kind == COFD_MultiMedia::kVideo) {
        auto* action = new COFD_ActionMovie();
        action->m_event = OFD_EVENT_CLICK;
        action->m_resourceID = static_cast<int>(media->GetID());
        // Operations 1 to 3 go through unchanged; others, negative ones included, become 0.
        action->m_operator = source.operation >= 1 && source.operation <= 3 ? source.operation : 0;
        return action;
      }
      auto* action = new COFD_ActionSound();
      action->m_event = OFD_EVENT_CLICK;
      action->m_resourceID = static_cast<int>(media->GetID());
      return action;
    }
    default:
      return nullptr;
  }
}

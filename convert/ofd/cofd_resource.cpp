/*
 * Turns MultiMedia and CompositeGraphicUnit elements into objects and writes changes made through
 * their setters back to the same elements. Both factories construct the object and then call Load,
 * which first registers the ID with the document and then reads the fields. File paths are held as
 * package paths in memory and as relative paths in the XML. Decoded images go through the
 * document's cache, and a unit's content is built as a page block that the unit owns.
 */
#include "ofd/cofd_resource.h"

#include <cctype>
#include <memory>

#include "base/cca_auto_lock.h"
#include "base/cca_dib.h"
#include "base/ca_image_type.h"
#include "base/codec/ca_image_codec.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_content_writer.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page_object.h"
#include "ofd/ofd_codecs.h"
#include "ofd/cofd_resource_container.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_xml.h"

// A missing element or ID gives 0. Only positive IDs are reserved, because the cast would turn -1
// into 4294967295.
void COFD_Resource::LoadID() {
  m_id = m_element ? m_element->GetAttributeInt("ID", 0) : 0;
  COFD_Document* document = m_owner ? m_owner->GetOwnerDocument() : nullptr;
  if (document && m_id > 0) document->ReserveUnitID(static_cast<unsigned>(m_id));
}

CCA_String COFD_Resource::GetBaseDir() {
  CCA_String dir;
  if (m_owner && m_element) m_owner->GetResourceBaseDir(dir, m_element);
  return dir;
}

// ---- MultiMedia --------------------------------------------------------------

COFD_MultiMedia* COFD_MultiMedia::Create(COFD_Document* document) {
  ICA_XMLNode* element = OFD_CreateElement("MultiMedia");
  if (!element) return nullptr;
  auto* media = new COFD_MultiMedia(document, element);
  // This element sits in no resource file's tree, so the destructor has to delete it. Objects from
  // CreateFromXml leave the flag false and their element alone.
  media->m_ownsElement = true;
  media->m_detachedDocument = document;
  return media;
}

COFD_MultiMedia* COFD_MultiMedia::CreateFromXml(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  if (!element) return nullptr;
  auto* media = new COFD_MultiMedia(owner, element);
  media->Load();
  return media;
}

COFD_MultiMedia::~COFD_MultiMedia() {
  if (m_ownsElement) delete m_element;
}

// Any Type other than Video, Audio or Sound, including a missing one, counts as an image. The
// MediaFile text is resolved against the folder of the resource file that holds the element.
void COFD_MultiMedia::Load() {
  LoadID();
  const CCA_String type = m_element->GetAttribute("Type");
  if (type == "Video") m_type = kVideo;
  else if (type == "Audio" || type == "Sound") m_type = kAudio;
  else m_type = kImage;
  m_format = m_element->GetAttribute("Format");
  ICA_XMLNode* file = m_element->GetChild("MediaFile");
  m_mediaFile = file ? ResolvePath(GetBaseDir(), file->GetText()) : CCA_String();
}

void COFD_MultiMedia::SetType(int type) {
  m_type = type;
  const char* text = type == kImage ? "Image" : type == kAudio ? "Audio" : type == kVideo ? "Video" : nullptr;
  if (text) m_element->SetAttribute("Type", text);
}

void COFD_MultiMedia::SetFormat(const char* format) {
  m_format = format ? format : "";
  if (m_format.IsEmpty()) m_element->RemoveAttribute("Format");
  else m_element->SetAttribute("Format", m_format);
}

// The member keeps the package path while the element gets the relative form. When no relative
// path results, the MediaFile child is removed rather than left empty.
void COFD_MultiMedia::SetMediaFile(const char* path) {
  m_mediaFile = path ? path : "";
  const CCA_String relative = MakeRelativePath(GetBaseDir(), m_mediaFile);
  if (relative.IsEmpty()) {
    m_element->RemoveChildren("MediaFile");
    return;
  }
  OFD_GetOrAppendChild(m_element, "MediaFile")->SetText(relative);
}

ICA_StreamReader* COFD_MultiMedia::OpenMediaFile() {
  if (m_mediaFile.IsEmpty() || !m_owner || !m_owner->GetPackage()) return nullptr;
  return m_owner->GetPackage()->OpenFile(m_mediaFile);
}

namespace {

// Gives the type code that CA_DecodeImage takes, ignoring case: "JPG" becomes "jpg" and yields 3.
// Unlisted names yield 0.
int ImageTypeOfFormat(CCA_String format) {
  std::string lower(format.GetCStr(), static_cast<size_t>(format.GetLength()));
  // The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
  // above 127 give where char is signed.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Entry { const char* name; int type; };
  static const Entry kTable[] = {
      {"bmp", 1}, {"rle", 1}, {"dib", 1}, {"gif", 2}, {"jpeg", 3}, {"jpg", 3}, {"jpe", 3},
      {"jp2", 4}, {"j2k", 4}, {"jpc", 4}, {"j2c", 4}, {"jpx", 4}, {"jpf", 4}, {"jb2", 5},
      {"jbig2", 5}, {"tiff", 7}, {"tif", 7}, {"png", 6}, {"webp", 8}, {"esl", 9}};
  for (const Entry& e : kTable)
    if (lower == e.name) return e.type;
  return 0;
}

}  // namespace

CCA_Dib* COFD_MultiMedia::GetBitmap(COFD_Document* document) {
  if (!document) return nullptr;
  // Held from the cache lookup until the result is stored, so two threads asking for one image do
  // not both decode it.
  CCA_AutoLock lock(document);
  // The key is the path, so media objects naming the same file share one bitmap.
  if (CCA_Dib* cached = document->FindCachedImage(m_mediaFile)) return cached;
  if (m_type != kImage) return nullptr;
  std::unique_ptr<ICA_StreamReader> stream(OpenMediaFile());
  if (!stream) return nullptr;
  int type = CA_DetectImageType(stream.get());
  // The file's own bytes come first; the Format attribute is consulted only when detection finds
  // nothing. A PNG labelled "jpg" is thus decoded as the type detected.
  if (type == 0 && !m_format.IsEmpty()) type = ImageTypeOfFormat(m_format);
  CCA_Dib* bitmap = CA_DecodeImage(stream.get(), type);
  document->CacheImage(m_mediaFile, bitmap);
  return bitmap;
}

// ---- Composite graphic units ---------------------------------------------------

COFD_CompositeGraphicUnit* COFD_CompositeGraphicUnit::CreateFromXml(COFD_ResourceContainer* owner,
                                                                    ICA_XMLNode* element) {
  if (!element) return nullptr;
  auto* unit = new COFD_CompositeGraphicUnit(owner, element);
  unit->Load();
  return unit;
}

// Only the content is released. The thumbnail and substitution come from the container's cache,
// which deletes them itself.
COFD_CompositeGraphicUnit::~COFD_CompositeGraphicUnit() { COFD_PageObject::Release(m_content); }

void COFD_CompositeGraphicUnit::Load() {
  LoadID();
  m_width = m_element->GetAttributeFloat("Width", 0);
  m_height = m_element->GetAttributeFloat("Height", 0);
  if (m_owner) {
    m_thumbnail = m_owner->GetMultiMedia(OFD_TextToInt(OFD_ChildText(m_element, "Thumbnail")));
    m_substitution = m_owner->GetMultiMedia(OFD_TextToInt(OFD_ChildText(m_element, "Substitution")));
  }
  if (ICA_XMLNode* content = m_element->GetChild("Content")) {
    // Load is public and may run again, so the previous content is released before the new block
    // replaces it.
    COFD_PageObject::Release(m_content);
    m_content = COFD_PageBlock::CreateFromXml(m_owner, content, nullptr);
  }
}

void COFD_CompositeGraphicUnit::SetWidth(float width) {
  m_width = width;
  m_element->SetAttribute("Width", FormatNumber(width));
}

void COFD_CompositeGraphicUnit::SetHeight(float height) {
  m_height = height;
  m_element->SetAttribute("Height", FormatNumber(height));
}

void COFD_CompositeGraphicUnit::SetContent(COFD_PageBlock* block) {
  // Without this test the block would be released and then used. It also means that passing the
  // block already held does not rewrite the Content element.
  if (block == m_content) return;
  COFD_PageObject::Release(m_content);
  m_content = block;
  // Removed before the null test, so passing null clears both the object and the XML.
  m_element->RemoveChildren("Content");
  if (!block) return;
  COFD_ContentWriter writer;
  ICA_XMLNode* content = OFD_AppendChild(m_element, "Content");
  writer.WriteBlockChildren(block, content);
}

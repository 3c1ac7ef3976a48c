/*
 * Finds resources by ID for a page or document and makes each resource object on first request.
 * IndexResources maps the IDs in a file to elements; lookups go from ID to element, then through
 * CachedResource to an object kept per kind and element. A container without the ID asks its
 * parent, the document. Adding works in the other direction: a new element with a fresh ID is put
 * into a resource file, then the object is made from it. The container deletes its cached objects
 * and its files, so callers only borrow the pointers.
 */
#include "ofd/cofd_resource_container.h"

#include <cstdint>

#include "ofd/cofd_document.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_file.h"
#include "ofd/ofd_xml.h"

namespace {

// Packs the number into a pointer-sized map key that is never dereferenced. Going through intptr_t
// avoids a direct cast between types of different width.
void* IdKey(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

}  // namespace

COFD_ResourceContainer::COFD_ResourceContainer(int isDocument) : m_isDocument(isDocument) {
  m_idIndex.InitBuckets(17, false);
  m_textIdIndex.InitBuckets(17, false);
  m_ownerIndex.InitBuckets(17, false);
  // Caches are indexed directly by resource kind, 1 to 5, so slot 0 holds nothing.
  for (CCA_PtrMap& cache : m_resourceCache) cache.InitBuckets(17, false);
  m_making.InitBuckets(17, false);
}

// Objects go before files because each resource keeps a pointer to an element in a file's tree;
// that pointer stays valid while the resource destructors run.
COFD_ResourceContainer::~COFD_ResourceContainer() {
  for (CCA_PtrMap& cache : m_resourceCache) {
    CA_POSITION pos = cache.GetFirstPosition();
    while (pos) {
      void* key = nullptr;
      void* value = nullptr;
      cache.GetNextPair(pos, key, value);
      delete static_cast<COFD_Resource*>(value);
    }
  }
  for (int i = 0; i < m_resourceFiles.GetSize(); ++i) delete m_resourceFiles[i];
}

void COFD_ResourceContainer::IndexResources(COFD_ResourceFile* file) {
  if (!file || !file->GetRoot()) return;
  // Stays null for a page container, so indexing a page's files reserves nothing; those IDs are
  // reported later, when LoadID runs for an object that is made.
  COFD_Document* document = m_isDocument ? GetOwnerDocument() : nullptr;
  // Depth first, without recursion: crafted files may nest deeply.
  CCA_ArrayTemplate<ICA_XMLNode*> stack;
  stack.Add(file->GetRoot());
  while (stack.GetSize()) {
    ICA_XMLNode* node = stack[stack.GetSize() - 1];
    stack.RemoveAt(stack.GetSize() - 1);
    CCA_String idText;
    if (node->TryGetAttribute("ID", idText) && !idText.IsEmpty()) {
      const int id = node->GetAttributeInt("ID", 0);
      // An ID attribute that reads as 12 is filed under the number 12. One that reads as 0 is
      // filed under its raw text, where only FindElementByTextID sees it.
      if (id != 0) {
        m_idIndex.Set(IdKey(id), node);
        // A new unit ID must never repeat one the resources use.
        if (document && id > 0) document->ReserveUnitID(static_cast<unsigned>(id));
      } else {
        m_textIdIndex.Set(idText, node);
      }
      // Recorded for both sorts of ID, since base folders and ownership are looked up by element.
      m_ownerIndex.Set(node, file);
    }
    // Pushed in reverse so they pop in document order: for children A, B, C the stack receives C,
    // B, A, and A with its whole subtree is handled before B.
    for (int i = node->GetChildCount() - 1; i >= 0; --i) stack.Add(node->GetChild(i));
  }
}

ICA_XMLNode* COFD_ResourceContainer::LookupElement(int id) {
  if (id == 0) return nullptr;
  return static_cast<ICA_XMLNode*>(m_idIndex.GetValue(IdKey(id)));
}

ICA_XMLNode* COFD_ResourceContainer::FindElementByTextID(const char* id) {
  if (!id || !*id) return nullptr;
  return static_cast<ICA_XMLNode*>(m_textIdIndex.GetValue(CCA_String(id)));
}

// An element this container has not indexed gives an empty folder.
void COFD_ResourceContainer::LookupBaseDir(CCA_String& out, ICA_XMLNode* element) {
  auto* file = static_cast<COFD_ResourceFile*>(m_ownerIndex.GetValue(element));
  out = file ? file->GetBaseDir() : CCA_String();
}

bool COFD_ResourceContainer::AnyResourceFileModified() {
  for (int i = 0; i < m_resourceFiles.GetSize(); ++i)
    if (m_resourceFiles[i] && m_resourceFiles[i]->IsModified()) return true;
  return false;
}

void COFD_ResourceContainer::SaveResourceFiles() {
  for (int i = 0; i < m_resourceFiles.GetSize(); ++i)
    if (m_resourceFiles[i]) m_resourceFiles[i]->Save();
}

COFD_ResourceFile* COFD_ResourceContainer::GetOwningFile(ICA_XMLNode* element) {
  return element ? static_cast<COFD_ResourceFile*>(m_ownerIndex.GetValue(element)) : nullptr;
}

// Lookups climb one step at most, from page to document. The comparison with this keeps a
// container that is its own document from becoming its own parent, which would make GetResource
// recurse endlessly.
COFD_ResourceContainer* COFD_ResourceContainer::Parent() {
  if (m_isDocument) return nullptr;
  COFD_Document* document = GetOwnerDocument();
  return document != static_cast<void*>(this) ? document : nullptr;
}

// Returns the same object for the same kind and element every time, which lets callers compare and
// keep pointers. The kind check also guards the array index below.
COFD_Resource* COFD_ResourceContainer::CachedResource(int kind, ICA_XMLNode* element,
                                                      COFD_Resource* (*make)(COFD_ResourceContainer*, ICA_XMLNode*)) {
  if (!element || kind < 1 || kind > 5) return nullptr;
  CCA_PtrMap& cache = m_resourceCache[kind];
  if (auto* found = static_cast<COFD_Resource*>(cache.GetValue(element))) return found;
  // A unit whose content uses the unit itself finds nothing while it loads.
  if (m_making.Contains(element)) return nullptr;
  // Must be set before make runs, because loading a unit's content can come back here for the same
  // element.
  m_making.Set(element, element);
  COFD_Resource* made = make(this, element);
  m_making.Remove(element);
  // A failed make is not remembered, so the next request tries again.
  if (made) cache.Set(element, made);
  return made;
}

namespace {

// These wrappers exist because function pointer types must match exactly: a factory returning
// COFD_MultiMedia* cannot be passed where one returning COFD_Resource* is expected.
COFD_Resource* MakeMultiMedia(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  return COFD_MultiMedia::CreateFromXml(owner, element);
}
COFD_Resource* MakeCompositeUnit(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  return COFD_CompositeGraphicUnit::CreateFromXml(owner, element);
}

COFD_Resource* MakeColorSpace(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  return COFD_ColorSpace::CreateFromXml(owner, element);
}
COFD_Resource* MakeDrawParam(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  return COFD_DrawParam::Create(owner, element);
}

COFD_Resource* MakeFont(COFD_ResourceContainer* owner, ICA_XMLNode* element) {
  return COFD_Font::CreateFromXml(owner, element);
}

}  // namespace

COFD_Font* COFD_ResourceContainer::GetFont(int id) {
  // The cast holds because the font cache is filled only with MakeFont. Kind and maker must be
  // kept paired in each of these getters.
  return static_cast<COFD_Font*>(GetResource(OFD_RES_FONT, id, MakeFont));
}

// For fonts whose ID is not a usable number. It searches this container first, then the document,
// like the numeric lookup.
COFD_Font* COFD_ResourceContainer::GetFontByTextId(const char* id) {
  if (!id || !*id) return nullptr;
  if (ICA_XMLNode* element = FindElementByTextID(id))
    return static_cast<COFD_Font*>(CachedResource(OFD_RES_FONT, element, MakeFont));
  COFD_ResourceContainer* parent = Parent();
  return parent ? parent->GetFontByTextId(id) : nullptr;
}

COFD_Font* COFD_ResourceContainer::AddFont() {
  // Fonts and colour spaces go into the resource file of kind 0, multimedia and composite units
  // into kind 1.
  return static_cast<COFD_Font*>(AddResource(OFD_RES_FONT, 0, "Font", "Fonts", MakeFont));
}

COFD_ColorSpace* COFD_ResourceContainer::GetColorSpace(int id) {
  return static_cast<COFD_ColorSpace*>(GetResource(OFD_RES_COLORSPACE, id, MakeColorSpace));
}

COFD_DrawParam* COFD_ResourceContainer::GetDrawParam(int id) {
  return static_cast<COFD_DrawParam*>(GetResource(OFD_RES_DRAWPARAM, id, MakeDrawParam));
}

COFD_ColorSpace* COFD_ResourceContainer::AddColorSpace(int type) {
  ICA_XMLNode* element = AddResourceElement(0, "ColorSpace", "ColorSpaces");
  if (!element) return nullptr;
  // Written before the object is made, which is why AddResource is not used here: it would build
  // the space from an element without a Type. Values other than 1 and 3 become RGB.
  element->SetAttribute("Type", type == 1 ? "GRAY" : type == 3 ? "CMYK" : "RGB");
  COFD_ResourceContainer* owner = GetOwningFile(element) ? this : GetOwnerDocument();
  return static_cast<COFD_ColorSpace*>(owner->CachedResource(OFD_RES_COLORSPACE, element, MakeColorSpace));
}

// A page's own element hides a document element with the same ID, even if making the object then
// fails. The parent runs this method on itself, so an object found there is cached and owned by
// the document.
COFD_Resource* COFD_ResourceContainer::GetResource(int kind, int id, MakeResource make) {
  if (id == 0) return nullptr;
  if (ICA_XMLNode* element = LookupElement(id)) return CachedResource(kind, element, make);
  COFD_ResourceContainer* parent = Parent();
  return parent ? parent->GetResource(kind, id, make) : nullptr;
}

COFD_Resource* COFD_ResourceContainer::AddResource(int kind, int fileKind, const char* name, const char* group,
                                                   MakeResource make) {
  ICA_XMLNode* element = AddResourceElement(fileKind, name, group);
  if (!element) return nullptr;
  // A page adds into its document's files: the document owns the object.
  COFD_ResourceContainer* owner = GetOwningFile(element) ? this : GetOwnerDocument();
  return owner->CachedResource(kind, element, make);
}

COFD_MultiMedia* COFD_ResourceContainer::GetMultiMedia(int id) {
  return static_cast<COFD_MultiMedia*>(GetResource(OFD_RES_MULTIMEDIA, id, MakeMultiMedia));
}

COFD_CompositeGraphicUnit* COFD_ResourceContainer::GetCompositeGraphicUnit(int id) {
  return static_cast<COFD_CompositeGraphicUnit*>(GetResource(OFD_RES_COMPOSITE, id, MakeCompositeUnit));
}

COFD_MultiMedia* COFD_ResourceContainer::AddMultiMedia() {
  return static_cast<COFD_MultiMedia*>(
      AddResource(OFD_RES_MULTIMEDIA, 1, "MultiMedia", "MultiMedias", MakeMultiMedia));
}

COFD_CompositeGraphicUnit* COFD_ResourceContainer::AddCompositeGraphicUnit() {
  return static_cast<COFD_CompositeGraphicUnit*>(
      AddResource(OFD_RES_COMPOSITE, 1, "CompositeGraphicUnit", "CompositeGraphicUnits", MakeCompositeUnit));
}

ICA_XMLNode* COFD_ResourceContainer::AddResourceElement(int fileKind, const char* name, const char* group) {
  COFD_Document* document = GetOwnerDocument();
  COFD_ResourceFile* file = GetResourceFile(fileKind);
  // Checked before an element is created or an ID drawn, so a missing file uses up neither.
  if (!document || !file) return nullptr;
  ICA_XMLNode* element = OFD_CreateNode(name);
  if (!element) return nullptr;
  const int id = static_cast<int>(document->NewUnitID());
  element->SetAttributeInt("ID", id);
  if (!file->AddElement(group, id, element)) {
    // When the file refuses the element, nothing else holds it, so it is freed here. The ID
    // already drawn is not given back.
    delete element;
    return nullptr;
  }
  return element;
}

// Registers a single element under its number, without visiting children or text IDs. With ID 0 it
// records nothing, so GetOwningFile would not find the element either.
void COFD_ResourceContainer::IndexElement(COFD_ResourceFile* file, ICA_XMLNode* element) {
  const int id = element->GetAttributeInt("ID", 0);
  if (id == 0) return;
  m_idIndex.Set(IdKey(id), element);
  m_ownerIndex.Set(element, file);
}

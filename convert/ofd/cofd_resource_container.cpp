#include "ofd/cofd_resource_container.h"

#include <cstdint>

#include "ofd/cofd_document.h"
#include "ofd/cofd_resource_file.h"

namespace {

void* IdKey(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

}  // namespace

COFD_ResourceContainer::COFD_ResourceContainer(int isDocument) : m_isDocument(isDocument) {
  m_idIndex.InitBuckets(17, false);
  m_textIdIndex.InitBuckets(17, false);
  m_ownerIndex.InitBuckets(17, false);
}

COFD_ResourceContainer::~COFD_ResourceContainer() {
  for (int i = 0; i < m_resourceFiles.GetSize(); ++i) delete m_resourceFiles[i];
}

void COFD_ResourceContainer::IndexResources(COFD_ResourceFile* file) {
  if (!file || !file->GetRoot()) return;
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
      if (id != 0) {
        m_idIndex.Set(IdKey(id), node);
        // A new unit ID must never repeat one the resources use.
        if (document && id > 0) document->ReserveUnitID(static_cast<unsigned>(id));
      } else {
        m_textIdIndex.Set(idText, node);
      }
      m_ownerIndex.Set(node, file);
    }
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

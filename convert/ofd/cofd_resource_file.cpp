/*
 * Loads one resource XML file from the package, works out its base folder and has the owning
 * container index its elements. Init resolves the path, parses the tree and indexes it, so AddFile
 * and AddElement rely on it having succeeded. AddFile stores media bytes in the package at once,
 * while AddElement changes only the tree, which reaches the package when Save runs.
 */
#include "ofd/cofd_resource_file.h"

#include <cstring>

#include "ofd/cofd_package.h"
#include "ofd/cofd_resource_container.h"
#include "base/ca_uuid.h"
#include "ofd/cofd_document.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_xml.h"

COFD_ResourceFile* COFD_ResourceFile::Create(COFD_ResourceContainer* owner, const char* relativePath) {
  std::unique_ptr<COFD_ResourceFile> file(new COFD_ResourceFile());
  if (!file->Init(owner, relativePath)) return nullptr;
  return file.release();
}

COFD_ResourceFile::~COFD_ResourceFile() = default;

bool COFD_ResourceFile::Init(COFD_ResourceContainer* owner, const char* relativePath) {
  if (!owner || !owner->GetPackage()) return false;
  m_owner = owner;
  m_document = owner->GetOwnerDocument();
  m_path = ResolvePath(owner->GetContainerFolder(), relativePath);
  m_doc.reset(owner->GetPackage()->LoadXml(m_path));
  if (!m_doc || !m_doc->GetRoot()) {
    m_doc.reset();
    return false;
  }
  // A path such as Doc_0/DocumentRes.xml gives the folder Doc_0; a path without a slash gives an
  // empty folder.
  const CCA_String folder = m_path.ReverseFind('/') > 0 ? m_path.Left(m_path.ReverseFind('/')) : CCA_String();
  const CCA_String baseLoc = m_doc->GetRoot()->GetAttribute("BaseLoc");
  m_baseDir = baseLoc.IsEmpty() ? folder : ResolvePath(folder, baseLoc);
  // Indexing comes last because the container walks the tree parsed above.
  owner->IndexResources(this);
  return true;
}

void COFD_ResourceFile::Save() {
  if (!m_doc || !m_doc->IsModified() || !m_owner) return;
  m_owner->GetPackage()->WriteXml(m_path, m_doc.get());
  m_doc->SetModified(false);
}

bool COFD_ResourceFile::IsModified() { return m_doc && m_doc->IsModified(); }

CCA_String COFD_ResourceFile::AddFile(const char* name, const char* extension, ICA_StreamReader* stream) {
  if (!m_owner || !m_owner->GetPackage() || !stream) return CCA_String();
  COFD_Package* package = m_owner->GetPackage();
  const CCA_String prefix = m_baseDir.IsEmpty() ? CCA_String() : m_baseDir + "/";
  CCA_String path;
  path.Format("%s%s.%s", prefix.GetCStr(), name ? name : "", extension ? extension : "");
  // With a.png and a0.png already present, the loop ends at a1.png.
  for (int number = 0; package->FileExists(path); ++number)
    path.Format("%s%s%d.%s", prefix.GetCStr(), name ? name : "", number, extension ? extension : "");
  const CCA_String stored = package->WriteFile(path, stream);
  if (stored.IsEmpty()) return stored;
  // Registers the path WriteFile returned, not the one asked for.
  if (m_document) m_document->RegisterFile(stored, CA_CreateUUIDString());
  return stored;
}

bool COFD_ResourceFile::AddElement(const char* group, int id, ICA_XMLNode* element) {
  ICA_XMLNode* root = GetRoot();
  if (!root || !element) return false;
  // Groups keep the order resource files require.
  static const char* const kGroups[] = {"ColorSpaces", "DrawParams", "Fonts", "MultiMedias", "CompositeGraphicUnits",
                                        nullptr};
  // For Fonts the rank is 2, so MultiMedias and CompositeGraphicUnits are passed on as the groups
  // that must follow; an unlisted name ends on the null entry and passes no list.
  int rank = 0;
  while (kGroups[rank] && std::strcmp(kGroups[rank], group) != 0) ++rank;
  const int count = root->CountChildren(group);
  ICA_XMLNode* parent = count ? root->GetChild(group, count - 1)
                              : OFD_GetOrInsertChildBefore(root, group, kGroups[rank] ? kGroups + rank + 1 : nullptr);
  OFD_Adopt(parent, element);
  // An id of 0 leaves the element's own ID; otherwise the ID has to be set before IndexElement
  // sees the element.
  if (id != 0 && element->GetAttributeInt("ID", 0) != id) element->SetAttributeInt("ID", id);
  m_owner->IndexElement(this, element);
  return true;
}

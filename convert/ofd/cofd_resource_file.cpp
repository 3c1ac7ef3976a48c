#include "ofd/cofd_resource_file.h"

#include "ofd/cofd_package.h"
#include "ofd/cofd_resource_container.h"
#include "ofd/ofd_package_path.h"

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
  const CCA_String folder = m_path.ReverseFind('/') > 0 ? m_path.Left(m_path.ReverseFind('/')) : CCA_String();
  const CCA_String baseLoc = m_doc->GetRoot()->GetAttribute("BaseLoc");
  m_baseDir = baseLoc.IsEmpty() ? folder : ResolvePath(folder, baseLoc);
  owner->IndexResources(this);
  return true;
}

void COFD_ResourceFile::Save() {
  if (!m_doc || !m_doc->IsModified() || !m_owner) return;
  m_owner->GetPackage()->WriteXml(m_path, m_doc.get());
  m_doc->SetModified(false);
}

bool COFD_ResourceFile::IsModified() { return m_doc && m_doc->IsModified(); }

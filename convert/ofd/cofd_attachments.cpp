/*
 * Keeps a document's attachment entries in step with the XML list they come from, and stores the
 * attached files in the package. Load has to succeed before entries can be added, since each entry
 * wraps an element of the loaded list document. SetFile on an entry writes the data and then
 * records its location relative to the document folder. Changes to the list stay in memory until
 * Save.
 */
#include "ofd/cofd_attachments.h"

#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/ofd_package_path.h"
#include "ofd/ofd_xml.h"

namespace {

// Names come from the converted document: they must not lead the file out
// of the Attachments folder.
CCA_String SafeNamePart(const char* text) {
  // Null becomes an empty string, and "a/b:c" becomes "a_b_c".
  CCA_String part(text ? text : "");
  part.Replace("/", "_");
  part.Replace("\\", "_");
  part.Replace(":", "_");
  return part;
}

}  // namespace

void COFD_Attachment::SetFile(COFD_Document* document, const char* name, const char* extension,
                              ICA_StreamReader* stream) {
  if (!document || !document->GetPackage() || !m_element) return;
  COFD_Package* package = document->GetPackage();
  const char* folder = document->GetDocBasePath().GetCStr();
  const CCA_String safeName = SafeNamePart(name);
  const CCA_String safeExtension = SafeNamePart(extension);
  CCA_String path;
  path.Format("%s/Attachments/%s.%s", folder, safeName.GetCStr(), safeExtension.GetCStr());
  // Looks for a free name so that no stored file is overwritten: when "report.pdf" exists,
  // "report000001.pdf" is tried, then "report000002.pdf".
  for (int counter = 1; package->FileExists(path); ++counter)
    path.Format("%s/Attachments/%s%06d.%s", folder, safeName.GetCStr(), counter, safeExtension.GetCStr());
  const CCA_String stored = package->WriteFile(path, stream);
  // The path returned by the package is preferred; the requested one serves when it returns
  // nothing.
  SetFileLoc(document, stored.IsEmpty() ? path : stored);
}

void COFD_Attachment::SetFileLoc(COFD_Document* document, const char* path) {
  if (!document || !m_element) return;
  // An existing FileLoc is reused, so setting the location again replaces the text and adds no
  // second element.
  OFD_GetOrAppendChild(m_element, "FileLoc")->SetText(MakeRelativePath(document->GetDocBasePath(), path));
}

CCA_String COFD_Attachment::GetFileLoc() { return m_element ? OFD_ChildText(m_element, "FileLoc") : CCA_String(); }

COFD_Attachments::COFD_Attachments(COFD_Document* document, ICA_XMLNode* reference)
    : m_document(document), m_reference(reference) {}

COFD_Attachments::~COFD_Attachments() {
  for (int i = 0; i < m_attachments.GetSize(); ++i) delete m_attachments[i];
}

// Only success is remembered, so a failed call can be repeated later.
int COFD_Attachments::Load() {
  if (m_loaded) return 1;
  if (!m_document || !m_reference || !m_document->GetPackage()) return 0;
  COFD_Package* package = m_document->GetPackage();
  const CCA_String text = m_reference->GetText();
  CCA_String path = ResolvePath(m_document->GetDocBasePath(), text);
  m_listDoc.reset(package->LoadXml(path));
  if (!m_listDoc) {
    // Some writers store the list's package path itself.
    path = ResolvePath("", text);
    m_listDoc.reset(package->LoadXml(path));
  }
  m_root = m_listDoc ? m_listDoc->GetRoot() : nullptr;
  if (!m_root) {
    // Without a root the document is dropped too, so IsModified stays false and Save does nothing.
    m_listDoc.reset();
    return 0;
  }
  // Whichever of the two paths opened is kept, so Save writes back to the same file.
  m_filePath = path;
  for (int i = 0; i < m_root->CountChildren("Attachment"); ++i)
    m_attachments.Add(new COFD_Attachment(m_root->GetChild("Attachment", i)));
  m_loaded = true;
  return 1;
}

COFD_Attachment* COFD_Attachments::AddAttachment() {
  if (!m_loaded || !m_root) return nullptr;
  ICA_XMLNode* element = OFD_AppendChild(m_root, "Attachment");
  element->SetAttributeInt("ID", static_cast<int>(m_document->NewUnitID()));
  auto* attachment = new COFD_Attachment(element);
  m_attachments.Add(attachment);
  // IsModified looks only at this flag, so the change is marked here for Save.
  m_listDoc->SetModified(true);
  return attachment;
}

void COFD_Attachments::RemoveAt(int index) {
  COFD_Attachment* attachment = GetAt(index);
  if (!attachment) return;
  // The element is taken out of the tree while the attachment can still supply it. A non-null
  // entry implies a successful Load, so m_root and m_listDoc are set.
  m_root->RemoveChild(attachment->GetElement());
  delete attachment;
  m_attachments.RemoveAt(index);
  m_listDoc->SetModified(true);
}

void COFD_Attachments::Save() {
  // Passing this test means Load has stored a list document, which it does only with a document
  // and a package at hand; hence no null checks below.
  if (!IsModified()) return;
  COFD_Package* package = m_document->GetPackage();
  if (m_attachments.GetSize() > 0)
    package->WriteXml(m_filePath, m_listDoc.get());
  else
    package->RemoveFile(m_filePath);
  m_listDoc->SetModified(false);
}

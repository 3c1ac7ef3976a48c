/*
 * Keeps the entries of an archive by name and owns them while they are filed. AddEntry and
 * RenameEntry both go through File, which settles name clashes and keeps the two maps in step.
 * Entries of type CCA_ZipEntry also carry a pointer back to the zip, which is cleared before an
 * entry is deleted or let go.
 */
#include "base/cca_zip.h"

#include <unordered_set>
#include <vector>

#include "base/ca_charset.h"
#include "base/cca_zip_entry.h"

namespace {

CCA_String Lower(const CCA_String& name) {
  CCA_String lower = name;
  lower.MakeLower();
  return lower;
}

}  // namespace

CCA_Zip::~CCA_Zip() {
  // An entry filed under two names is destroyed once.
  std::unordered_set<ICA_ZipEntry*> entries;
  CA_POSITION pos = m_names.GetFirstPosition();
  while (pos) {
    CCA_String name;
    void* value = nullptr;
    m_names.GetNextPair(pos, name, value);
    if (value) entries.insert(static_cast<ICA_ZipEntry*>(value));
  }
  m_names.RemoveAll();
  for (ICA_ZipEntry* entry : entries) {
    if (auto* own = dynamic_cast<CCA_ZipEntry*>(entry)) own->SetOwner(nullptr);
    delete entry;
  }
}

void CCA_Zip::InitMaps(int count) {
  m_names.InitBuckets(count);
  m_lower.InitBuckets(count);
}

void CCA_Zip::GetNextEntry(CA_POSITION& pos, CCA_String& name, ICA_ZipEntry*& entry) {
  void* value = nullptr;
  m_names.GetNextPair(pos, name, value);
  entry = static_cast<ICA_ZipEntry*>(value);
}

// Tries the name as given, then converted from ANSI to UTF-8, then without regard to case. With
// "Doc.xml" filed, "DOC.XML" is lowered to "doc.xml", which leads to "Doc.xml" and so to the
// entry.
ICA_ZipEntry* CCA_Zip::GetEntry(const char* name) {
  if (!name || !*name) return nullptr;
  void* value = nullptr;
  if (m_names.Lookup(name, value)) return static_cast<ICA_ZipEntry*>(value);
  CCA_String utf8 = CA_WideToUTF8(CA_AnsiToWide(name));
  if (!utf8.IsEmpty() && m_names.Lookup(utf8, value)) return static_cast<ICA_ZipEntry*>(value);
  // RemoveEntry leaves the lower-case map alone, so a name found there may be gone; the second
  // lookup in m_names decides.
  CCA_String filed;
  if (m_lower.Lookup(Lower(CCA_String(name)), filed) && m_names.Lookup(filed, value))
    return static_cast<ICA_ZipEntry*>(value);
  return nullptr;
}

void CCA_Zip::File(const CCA_String& name, ICA_ZipEntry* entry) {
  void* previous = nullptr;
  // Filing an entry again under its own name must not delete it; only a different entry is
  // replaced.
  if (m_names.Lookup(name, previous) && previous && previous != entry) {
    auto* old = static_cast<ICA_ZipEntry*>(previous);
    if (auto* own = dynamic_cast<CCA_ZipEntry*>(old)) own->SetOwner(nullptr);
    delete old;
  }
  m_names.Set(name, entry);
  // Names that differ only in case share one key, and the last one filed holds it.
  m_lower.Set(Lower(name), name);
  if (auto* own = dynamic_cast<CCA_ZipEntry*>(entry)) own->SetOwner(this);
}

void CCA_Zip::AddEntry(const char* name, ICA_ZipEntry* entry) {
  if (!name || !*name || !entry) return;
  File(CCA_String(name), entry);
}

void CCA_Zip::RemoveEntry(const char* name) {
  if (!name || !*name) return;
  void* value = nullptr;
  if (!m_names.Lookup(name, value)) return;
  m_names.Remove(name);
  auto* entry = static_cast<ICA_ZipEntry*>(value);
  if (!entry) return;
  if (auto* own = dynamic_cast<CCA_ZipEntry*>(entry)) own->SetOwner(nullptr);
  delete entry;
}

void CCA_Zip::RenameEntry(CCA_ZipEntry* entry, const CCA_String& oldName, const CCA_String& newName) {
  void* value = nullptr;
  // The map holds interface pointers; compare as such.
  ICA_ZipEntry* filed = entry;
  // The old name is dropped only if it still leads to this entry, as another may have taken it.
  if (!oldName.IsEmpty() && m_names.Lookup(oldName, value) && value == static_cast<void*>(filed))
    m_names.Remove(oldName);
  entry->SetNameOnly(newName);
  if (newName.IsEmpty()) {
    // A nameless entry cannot be filed: the zip lets go of it.
    entry->SetOwner(nullptr);
    return;
  }
  File(newName, entry);
}

// An archive in memory. Entries are filed in a name map (the order in which
// they are iterated and written) and a lower-case map from the lower-cased
// name to the name as filed, which lets lookups ignore ASCII case.
#pragma once

#include "base/cca_object.h"
#include "base/cca_str_ptr_map.h"
#include "base/cca_str_str_map.h"
#include "base/ica_zip.h"

class CCA_ZipEntry;

class CCA_Zip : public CCA_Object, public ICA_Zip {
 public:
  CCA_Zip() = default;
  ~CCA_Zip() override;

  int GetEntryCount() override { return m_names.GetCount(); }
  CA_POSITION GetFirstPosition() override { return m_names.GetFirstPosition(); }
  void GetNextEntry(CA_POSITION& pos, CCA_String& name, ICA_ZipEntry*& entry) override;
  ICA_ZipEntry* GetEntry(const char* name) override;
  void AddEntry(const char* name, ICA_ZipEntry* entry) override;
  void RemoveEntry(const char* name) override;
  void SetFlag(int flag) override { m_flag = flag; }
  int GetFlag() override { return m_flag; }

  // Sizes both maps for count entries (an archive being read).
  void InitMaps(int count);
  // Files entry under newName in place of oldName (ICA_ZipEntry::SetName).
  void RenameEntry(CCA_ZipEntry* entry, const CCA_String& oldName, const CCA_String& newName);

 private:
  void File(const CCA_String& name, ICA_ZipEntry* entry);

  CCA_StrPtrMap m_names;
  CCA_StrStrMap m_lower;
  int m_flag = 0;
};

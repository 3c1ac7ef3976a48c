// An archive in memory: entries filed by name. Iteration follows the name
// map (by bucket, newest first within a bucket), which is also the order in
// which ICA_ZipCreator writes the entries.
#pragma once

#include "base/cca_hash_map.h"
#include "base/cca_string.h"
#include "base/ica_zip_entry.h"

class ICA_Zip {
 public:
  virtual ~ICA_Zip() = default;
  virtual int GetEntryCount() = 0;
  // CA_BeforeStartPosition() when the zip holds anything, else null.
  virtual CA_POSITION GetFirstPosition() = 0;
  virtual void GetNextEntry(CA_POSITION& pos, CCA_String& name, ICA_ZipEntry*& entry) = 0;
  // The entry filed under name, else under its UTF-8 form, else under a
  // name that differs only in ASCII case; null when none.
  virtual ICA_ZipEntry* GetEntry(const char* name) = 0;
  // Files entry (made by CCA_ZipModule::CreateZipEntry) under name; the zip
  // owns it from then on. An entry filed under that name before is
  // destroyed.
  virtual void AddEntry(const char* name, ICA_ZipEntry* entry) = 0;
  // Removes and destroys the entry filed under name.
  virtual void RemoveEntry(const char* name) = 0;
  // A flag kept for the caller.
  virtual void SetFlag(int flag) = 0;
  virtual int GetFlag() = 0;
};

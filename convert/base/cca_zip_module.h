// Factory of the zip classes, held by CCA_Context. Everything it makes
// belongs to the caller.
#pragma once

#include "base/cca_object.h"
#include "base/ica_zip.h"
#include "base/ica_zip_creator.h"
#include "base/ica_zip_entry.h"
#include "base/ica_zip_parser.h"

class CCA_ZipModule : public CCA_Object {
 public:
  ICA_Zip* CreateZip();
  ICA_ZipEntry* CreateZipEntry();
  ICA_ZipParser* CreateZipParser();
  // The creator writes into writer, which it does not own.
  ICA_ZipCreator* CreateZipCreator(ICA_StreamWriter* writer);
};

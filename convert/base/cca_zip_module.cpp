/*
 * Hides the concrete zip classes behind their interfaces; each method makes one new object, and a
 * creator keeps the bare writer pointer it is given.
 */
#include "base/cca_zip_module.h"

#include "base/cca_zip.h"
#include "base/cca_zip_creator.h"
#include "base/cca_zip_entry.h"
#include "base/cca_zip_parser.h"

ICA_Zip* CCA_ZipModule::CreateZip() { return new CCA_Zip(); }

ICA_ZipEntry* CCA_ZipModule::CreateZipEntry() { return new CCA_ZipEntry(); }

ICA_ZipParser* CCA_ZipModule::CreateZipParser() { return new CCA_ZipParser(); }

ICA_ZipCreator* CCA_ZipModule::CreateZipCreator(ICA_StreamWriter* writer) {
  return new CCA_ZipCreator(writer);
}

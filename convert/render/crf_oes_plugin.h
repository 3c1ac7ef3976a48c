// The plug-in classes of the renderer. Nothing in the library makes one:
// a caller that has a seal plug-in derives from CRF_OESPlugin and hands it
// to the renderer.
#pragma once

#include "base/cca_string.h"
#include "render/cofd_oes_plugin.h"

class CRF_Plugin {
 public:
  virtual ~CRF_Plugin() = default;
  virtual int Initialize() = 0;
  virtual void Terminate() = 0;

 protected:
  CCA_String m_name;
  CCA_String m_version;
  CCA_String m_company;
  CCA_String m_path;
  CCA_String m_description;
  CCA_String m_type;
  CCA_String m_extra;
};

class CRF_OESPlugin : public CRF_Plugin, public COFD_OESPlugin {
 public:
  // Reads the picture out of the seal (or of the seal inside the signed
  // value) with the seal structure reader; the type is "ofd" for a picture
  // that is a zip package, else "png".
  int GetSealPicture(const uint8_t* seal, int sealLength, const uint8_t* signedValue, int signedValueLength,
                     uint8_t** picture, int* pictureLength, char** type, int* typeLength, LONG* width,
                     LONG* height) override;

 protected:
  CCA_String m_libraryPath;
  CCA_String m_providerName;
};

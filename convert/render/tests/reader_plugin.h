// A CRF_OESPlugin whose operations that the library leaves abstract all
// fail, so that only the library's own picture reader answers.
#pragma once

#include "render/crf_oes_plugin.h"

class ReaderPlugin : public CRF_OESPlugin {
 public:
  int Initialize() override { return 0; }
  void Terminate() override {}
  int GetPictureFromSeal(const uint8_t*, int, int, uint8_t**, int*, char**, int*, LONG*, LONG*) override { return -1; }
  int GetPictureFromSignedValue(const uint8_t*, int, int, uint8_t**, int*, char**, int*, LONG*, LONG*) override {
    return -1;
  }
  int GetSealInfo(const uint8_t*, int, uint8_t**, int*) override { return -1; }
  int GetSignMethod(uint8_t**, int*) override { return -1; }
  int GetDigestMethod(uint8_t**, int*) override { return -1; }
  int Digest(const uint8_t*, int, uint8_t**, int*) override { return -1; }
  int Sign(const uint8_t*, int, uint8_t**, int*) override { return -1; }
};

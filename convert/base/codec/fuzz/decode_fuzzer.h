// What the three decoder fuzz targets share: the bytes go through
// CA_DecodeImage as one image type; a decoded bitmap is written back with
// the same codec, and what we write must decode again at the same size.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/ca_stream.h"
#include "base/cca_codec_module.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/codec/ca_image_codec.h"
#include "base/codec/ica_image_encoder.h"

inline int FuzzDecode(const uint8_t* data, size_t size, int type) {
  if (size > (1 << 20)) return 0;
  CCA_Context::Create();
  {
    std::unique_ptr<ICA_StreamReader> reader(CA_CreateMemoryStreamReader(data, static_cast<int>(size), false));
    std::unique_ptr<CCA_Dib> dib(CA_DecodeImage(reader.get(), type));
    if (reader->GetPosition() != 0) abort();  // the reader goes back where it was
    // Re-encoding is kept to small pictures so each run stays quick.
    if (dib && int64_t(dib->GetWidth()) * dib->GetHeight() <= (1 << 16)) {
      std::unique_ptr<ICA_ImageEncoder> encoder(CCA_Context::Get()->GetCodecModule()->CreateImageEncoder(type));
      std::unique_ptr<ICA_StreamWriter> writer(CA_CreateMemoryStreamWriter());
      if (encoder && encoder->Encode(dib.get(), writer.get())) {
        std::unique_ptr<ICA_StreamReader> again(
            CA_CreateMemoryStreamReader(writer->GetBuffer(), writer->GetSize(), false));
        std::unique_ptr<CCA_Dib> back(CA_DecodeImage(again.get(), type));
        if (!back || back->GetWidth() != dib->GetWidth() || back->GetHeight() != dib->GetHeight()) abort();
      }
    }
  }
  CCA_Context::Destroy();
  return 0;
}

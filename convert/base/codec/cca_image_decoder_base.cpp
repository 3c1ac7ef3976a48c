#include "base/codec/cca_image_decoder_base.h"

#include "base/ica_stream_reader.h"

CCA_ImageDecoderBase::~CCA_ImageDecoderBase() {
  if (m_restore && m_reader) m_reader->SetPosition(m_savedPosition);
}

void CCA_ImageDecoderBase::KeepReader(ICA_StreamReader* reader, int restorePosition) {
  m_reader = reader;
  m_restore = restorePosition != 0 && reader;
  if (m_restore) m_savedPosition = reader->GetPosition();
}

/*
 * Keeps the borrowed reader for the decoders: KeepReader notes where it stands, ReadRest hands out
 * the bytes from its current position, and the destructor moves it back if asked. The reader is
 * not owned, and when restoring was requested it must outlive the decoder.
 */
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

const uint8_t* CCA_ImageDecoderBase::ReadRest(std::vector<uint8_t>& copy, int* size) {
  *size = 0;
  if (!m_reader) return nullptr;
  const int position = m_reader->GetPosition();
  const int count = m_reader->GetSize() - position;
  if (count <= 0) return nullptr;
  const uint8_t* bytes = m_reader->GetBuffer();
  if (bytes) {
    bytes += position;
  } else {
    copy.resize(static_cast<size_t>(count));
    if (!m_reader->ReadBlock(copy.data(), count)) return nullptr;
    // From here the result points into copy, so the caller must keep that vector unchanged while
    // using the bytes.
    bytes = copy.data();
  }
  *size = count;
  return bytes;
}

void CCA_ImageDecoderBase::NoResolution(int* xDpi, int* yDpi) {
  if (xDpi) *xDpi = 0;
  if (yDpi) *yDpi = 0;
}

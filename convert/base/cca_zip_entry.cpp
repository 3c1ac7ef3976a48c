/*
 * Keeps a member's bytes in stored form and converts them at the edges: SetData checksums and, for
 * method 1, deflates plain bytes on the way in, while GetReadStream hands out a checked plain
 * copy. SetDataStream instead takes bytes already in stored form, with SetRecorded supplying the
 * size and CRC-32 to check them by. The method must be set before SetData and left alone
 * afterwards, because GetReadStream undoes the stored form by the same field.
 */
#include "base/cca_zip_entry.h"

#include <zlib.h>

#include "base/ca_memory.h"
#include "base/ca_stream.h"
#include "base/cca_flate_decoder.h"
#include "base/cca_flate_encoder.h"
#include "base/cca_flate_stream_reader.h"
#include "base/cca_memory_stream_reader.h"
#include "base/cca_zip.h"

namespace {

uint32_t Crc32(const uint8_t* data, int size) {
  return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size)));
}

// The reader's whole content in a CA_Alloc block (null and size 0 for an
// empty reader); false when it cannot be read. The position is restored.
bool ReadAll(ICA_StreamReader* reader, uint8_t** out, int* size) {
  *out = nullptr;
  *size = reader->GetSize();
  if (*size < 0) return false;
  if (*size == 0) return true;
  *out = CA_ReadStreamBlock(reader, 0, *size);
  return *out != nullptr;
}

}  // namespace

CCA_ZipEntry::CCA_ZipEntry() { CA_GetLocalDateTime(&m_times[CA_ZIP_TIME_CREATION]); }

CCA_ZipEntry::~CCA_ZipEntry() = default;

void CCA_ZipEntry::SetFolder(int folder) {
  if (folder == 1)
    m_attributes |= CA_ZIP_ATTR_FOLDER;
  else
    m_attributes &= ~static_cast<uint32_t>(CA_ZIP_ATTR_FOLDER);
}

// An owned entry is renamed through its zip, which gets both the old and the new name; m_name is
// not assigned here in that case.
void CCA_ZipEntry::SetName(const char* name) {
  CCA_String newName(name);
  if (m_owner)
    m_owner->RenameEntry(this, m_name, newName);
  else
    m_name = newName;
}

void CCA_ZipEntry::SetRecorded(int size, uint32_t crc, bool dataMissing, int64_t offset) {
  m_size = size;
  m_crc = crc;
  m_crcKnown = true;
  m_dataMissing = dataMissing;
  m_offset = offset;
}

void CCA_ZipEntry::SetUnreadable(uint64_t recordedSize) {
  m_unreadable = true;
  m_recordedSize = recordedSize;
}

// The old data and its checks are dropped first, so a failure does not bring the former contents
// back. m_size and m_crc describe the plain bytes even when the stored ones are deflated.
bool CCA_ZipEntry::SetData(ICA_StreamReader* reader) {
  m_data.reset();
  m_dataMissing = false;
  m_unreadable = false;
  m_size = 0;
  m_crc = 0;
  m_crcKnown = false;
  if (!reader) return true;
  uint8_t* bytes = nullptr;
  int size = 0;
  if (!ReadAll(reader, &bytes, &size)) return false;
  const uint32_t crc = size ? Crc32(bytes, size) : 0;
  if (m_method == 1 && size > 0) {
    CCA_FlateEncoder encoder;
    encoder.AppendInput(bytes, size);
    CA_Free(bytes);
    auto* deflated = new CCA_FlateStreamReader();
    if (!encoder.Encode(deflated->Bytes())) {
      delete deflated;
      return false;
    }
    m_data.reset(deflated);
  } else if (size > 0) {
    m_data.reset(new CCA_MemoryStreamReader(bytes, size, true));
  }
  // An empty file keeps no data stream; it is written as a stored entry.
  m_size = size;
  m_crc = crc;
  m_crcKnown = true;
  return true;
}

// Takes ownership of reader. The CRC is marked unknown because it belonged to other bytes, but
// m_size stays as it was.
void CCA_ZipEntry::SetDataStream(ICA_StreamReader* reader) {
  m_data.reset(reader);
  m_dataMissing = false;
  m_unreadable = false;
  m_crcKnown = false;
}

// The caller owns the result. Null stands for missing, unreadable or damaged data; an empty file
// gives an empty reader instead.
ICA_StreamReader* CCA_ZipEntry::GetReadStream() {
  if (m_unreadable) return nullptr;
  if (!m_data) {
    if (m_dataMissing || IsFolder() || m_size != 0) return nullptr;
    return new CCA_MemoryStreamReader(nullptr, 0, false);
  }
  uint8_t* stored = nullptr;
  int storedSize = 0;
  if (!ReadAll(m_data.get(), &stored, &storedSize)) return nullptr;

  ICA_StreamReader* result = nullptr;
  const uint8_t* plain = nullptr;
  int plainSize = 0;
  if (m_method == 0) {
    if (m_crcKnown && storedSize != m_size) {
      CA_Free(stored);
      return nullptr;
    }
    result = new CCA_MemoryStreamReader(stored, storedSize, true);
    plain = stored;
    plainSize = storedSize;
  } else {
    CCA_FlateDecoder decoder;
    decoder.SetMaxOutput(m_size);
    decoder.AppendInput(stored, storedSize);
    CA_Free(stored);
    auto* inflated = new CCA_FlateStreamReader();
    if (!decoder.Decode(inflated->Bytes(), m_size)) {
      delete inflated;
      return nullptr;
    }
    result = inflated;
    plain = inflated->GetBuffer();
    plainSize = inflated->GetSize();
  }
  // No bytes count as CRC 0, the value SetData records for an empty file.
  if (m_crcKnown && (plainSize ? Crc32(plain, plainSize) : 0) != m_crc) {
    delete result;
    return nullptr;
  }
  return result;
}

void CCA_ZipEntry::GetTime(CA_DateTime* out, int kind) {
  if (!out) return;
  if (kind < 0 || kind > 2) {
    *out = CA_DateTime{};
    return;
  }
  *out = m_times[kind];
}

void CCA_ZipEntry::SetTime(int kind, const CA_DateTime& time) {
  if (kind >= 0 && kind <= 2) m_times[kind] = time;
}

/*
 * Writes a zip archive in the order the format asks for: members first, then the central
 * directory, then the end record. WriteEntry writes one member and keeps a record of it, and
 * Finish builds the directory from those records. A failure noted in m_failed outlives the call
 * that met it, so Finish then discards the output instead of committing it. Finish must come last,
 * as it lets go of the writer.
 */
#include "base/cca_zip_creator.h"

#include <zlib.h>

#include "base/ca_little_endian.h"
#include "base/ca_memory.h"
#include "base/ca_stream.h"
#include "base/ca_zip_name.h"
#include "base/ca_zip_time.h"
#include "base/cca_zip_entry.h"

namespace {

// The fields a local header and its central header share, from the version
// needed to the name's length.
uint8_t* PutSharedFields(uint8_t* p, const CA_ZipRecord& r) {
  // These fields take 24 bytes. With the signature and the extra length, the local header comes to
  // 4 + 24 + 2 = 30 bytes.
  p = CA_PutLE16(p, r.versionNeeded);
  p = CA_PutLE16(p, r.flags);
  p = CA_PutLE16(p, r.method);
  // The low half holds the DOS time and the high half the DOS date.
  p = CA_PutLE16(p, static_cast<uint16_t>(r.dosDateTime));
  p = CA_PutLE16(p, static_cast<uint16_t>(r.dosDateTime >> 16));
  p = CA_PutLE32(p, r.crc);
  p = CA_PutLE32(p, static_cast<uint32_t>(r.compressedSize));
  p = CA_PutLE32(p, static_cast<uint32_t>(r.uncompressedSize));
  return CA_PutLE16(p, r.nameLength);
}

}  // namespace

bool CCA_ZipCreator::Write(const void* bytes, int64_t count) {
  if (count < 0 || count > INT32_MAX) return false;
  if (!m_writer->WriteBlock(bytes, static_cast<int>(count))) {
    m_failed = true;
    return false;
  }
  return true;
}

// Goes on to the next entry after a failure, but returns false at the end. An empty zip is refused
// before anything is written.
bool CCA_ZipCreator::WriteZip(ICA_Zip* zip) {
  if (!m_writer || !zip || zip->GetEntryCount() == 0) return false;
  m_zip = zip;
  bool ok = true;
  CA_POSITION pos = zip->GetFirstPosition();
  while (pos) {
    CCA_String name;
    ICA_ZipEntry* entry = nullptr;
    zip->GetNextEntry(pos, name, entry);
    if (!entry) continue;
    // An entry whose data its own archive lacked cannot be copied: the
    // archive fails rather than being written without it.
    if (auto* own = dynamic_cast<CCA_ZipEntry*>(entry); own && own->IsDataMissing()) {
      m_failed = true;
      ok = false;
      continue;
    }
    if (!WriteEntry(entry)) ok = false;
  }
  return ok;
}

bool CCA_ZipCreator::WriteEntry(ICA_ZipEntry* entry) {
  if (!m_writer || !entry) return false;
  CA_ZipRecord r;
  r.name = CA_SanitizeEntryName(entry->GetName());
  // The header stores the name's length in 16 bits, so a longer name cannot be written.
  if (r.name.IsEmpty() || r.name.GetLength() > 0xFFFF) {
    m_failed = true;
    return false;
  }
  CA_DateTime created;
  entry->GetTime(&created, 1);
  r.versionMadeBy = 0;
  r.versionNeeded = 20;
  r.flags = 0;
  // The interface's method 1 is written as 8, the format's number for deflate; others are written
  // as 0, stored. No compression takes place here: the entry's stream is copied as it is.
  r.method = entry->GetCompressMethod() == 1 ? 8 : 0;
  r.dosDateTime = CA_DateToDosDateTime(created);
  r.crc = entry->GetCRC();
  r.uncompressedSize = static_cast<uint32_t>(entry->GetSize() < 0 ? 0 : entry->GetSize());
  // A member too large to read is copied as stored, with the size and
  // CRC-32 it was recorded with.
  auto* own = dynamic_cast<CCA_ZipEntry*>(entry);
  const bool asStored = own && own->IsUnreadable();
  if (asStored) {
    // The size field in the header has 32 bits.
    if (own->GetRecordedSize() > 0xFFFFFFFFu) {
      m_failed = true;
      return false;
    }
    r.uncompressedSize = static_cast<uint32_t>(own->GetRecordedSize());
  }
  r.externalAttributes = entry->GetAttributes();
  r.nameLength = static_cast<uint16_t>(r.name.GetLength());

  uint8_t* data = nullptr;
  int dataSize = 0;
  if (!entry->IsFolder()) {
    ICA_StreamReader* stream = entry->GetDataStream();
    if (stream) {
      dataSize = stream->GetSize();
      if (dataSize > 0) {
        data = CA_ReadStreamBlock(stream, 0, dataSize);
        if (!data) {
          m_failed = true;
          return false;
        }
      }
    } else if (entry->GetSize() != 0) {
      // The archive it came from lacked the data: writing it empty would
      // lose the file silently.
      m_failed = true;
      return false;
    }
    if (dataSize == 0) {
      // An empty file is stored: a deflated member needs at least one block.
      r.method = 0;
      r.crc = 0;
      r.uncompressedSize = 0;
    } else if (r.method == 0 && !asStored) {
      // For a stored member the bytes at hand are the file itself, so the CRC is taken from them.
      // A deflated member keeps the entry's CRC, because the format wants that of the uncompressed
      // data.
      r.crc = static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(dataSize)));
    }
  } else {
    r.method = 0;
    r.crc = 0;
    r.uncompressedSize = 0;
  }
  r.compressedSize = static_cast<uint32_t>(dataSize);
  // Must be read before the header goes out, since the directory points to the header's first
  // byte.
  r.localHeaderOffset = static_cast<uint32_t>(m_writer->GetPosition());

  uint8_t h[30];
  uint8_t* p = PutSharedFields(CA_PutLE32(h, kZipLocalHeaderSig), r);
  CA_PutLE16(p, 0);
  bool ok = Write(h, sizeof h) && Write(r.name.GetCStr(), r.nameLength) && Write(data, dataSize);
  CA_Free(data);
  if (ok) {
    // Recorded only once header, name and data are written, so the directory never lists a member
    // that was cut short.
    m_records.push_back(r);
    if (!m_writer->Flush()) {
      m_failed = true;
      ok = false;
    }
  }
  return ok;
}

// Closes the archive and resets the creator whatever the outcome; a second call finds no writer
// and returns false.
bool CCA_ZipCreator::Finish() {
  if (!m_writer) return false;
  // Nothing written is no archive: the target is left as it was.
  bool ok = !m_failed && !m_records.empty();
  if (ok) {
    const int start = m_writer->GetPosition();
    for (const CA_ZipRecord& r : m_records) {
      // 4 bytes of signature, 2 for the version made by, the 24 shared ones and 16 more make 46.
      uint8_t h[46];
      uint8_t* p = CA_PutLE32(h, kZipCentralHeaderSig);
      p = CA_PutLE16(p, r.versionMadeBy);
      p = PutSharedFields(p, r);
      p = CA_PutLE16(p, r.extraLength);
      p = CA_PutLE16(p, r.commentLength);
      p = CA_PutLE16(p, r.startDisk);
      p = CA_PutLE16(p, r.internalAttributes);
      p = CA_PutLE32(p, r.externalAttributes);
      CA_PutLE32(p, static_cast<uint32_t>(r.localHeaderOffset));
      if (!Write(h, sizeof h) || !Write(r.name.GetCStr(), r.nameLength)) {
        ok = false;
        break;
      }
    }
    ok = ok && m_writer->Flush();
    if (ok) {
      const int end = m_writer->GetPosition();
      const uint16_t count = static_cast<uint16_t>(m_records.size());
      uint8_t e[22];
      uint8_t* p = CA_PutLE32(e, kZipEndRecordSig);
      p = CA_PutLE16(p, 0);
      p = CA_PutLE16(p, 0);
      p = CA_PutLE16(p, count);
      p = CA_PutLE16(p, count);
      // The directory's size, then its offset. One stored file "a.txt" of 10 bytes, written from
      // position 0, takes 30 + 5 + 10 = 45 bytes, so start is 45. Its central header takes 46 + 5
      // = 51, so end is 96 and the size 51.
      p = CA_PutLE32(p, static_cast<uint32_t>(end - start));
      p = CA_PutLE32(p, static_cast<uint32_t>(start));
      CA_PutLE16(p, 0);
      ok = Write(e, sizeof e) && m_writer->Flush();
    }
  }
  // The target is settled only here: a failure in any step above leads to Discard.
  if (ok)
    ok = m_writer->Commit();
  else
    m_writer->Discard();
  m_writer = nullptr;
  m_zip = nullptr;
  m_records.clear();
  m_failed = false;
  return ok;
}

/*
 * Turns a zip stream into a CCA_Zip, working from its tail to its entries. Parse looks backwards
 * for a ZIP64 locator and then for a plain end record; TryZip64 or TryEndRecord loads the
 * directory's place into members, ReadCentralDirectory fills m_records from there, and
 * BuildEntries runs only once the whole directory has passed. Recorded offsets count from the
 * archive's start, so m_bytesBefore is added to reach a stream position. The source stream must
 * outlive the use of the entries, whose data windows read from it.
 */
#include "base/cca_zip_parser.h"

#include <algorithm>
#include <cstring>

#include "base/ca_charset.h"
#include "base/ca_little_endian.h"
#include "base/ca_stream.h"
#include "base/ca_zip_name.h"
#include "base/ca_zip_time.h"
#include "base/cca_zip.h"
#include "base/cca_zip_entry.h"

namespace {

constexpr int64_t kEndRecordSize = 22;
constexpr int64_t kLocatorSize = 20;
constexpr int64_t kZip64EndSize = 56;
constexpr int64_t kCentralHeaderSize = 46;
constexpr int64_t kLocalHeaderSize = 30;
// The end record sits within the last 64 KiB (its comment is at most
// 65535 bytes long).
constexpr int64_t kSearchSpan = 0xFFFF + kEndRecordSize;
// Directory bytes one Parse may read over all its candidates: the stream
// once over, plus room for false candidates found in a comment. Without
// it, tens of thousands of crafted end records pointing at one large
// directory cost minutes.
constexpr int64_t kSpareDirectoryBytes = int64_t(16) << 20;

// The high byte of versionMadeBy names the host system. The four listed hosts use DOS-style
// attribute bits; any other value is read as Unix, so 0x031E (host 3) takes the mode bits.
uint32_t HostAttributes(uint16_t versionMadeBy, uint32_t external) {
  const int host = versionMadeBy >> 8;
  if (host == 0 || host == 7 || host == 11 || host == 14)
    return external & (CA_ZIP_ATTR_READONLY | CA_ZIP_ATTR_HIDDEN | CA_ZIP_ATTR_SYSTEM |
                       CA_ZIP_ATTR_FOLDER | CA_ZIP_ATTR_ARCHIVE);
  // Unix: mode bits in the high word.
  uint32_t attributes = CA_ZIP_ATTR_ARCHIVE;
  // These are the owner's write bit (octal 200) and the directory bit (octal 40000), each moved up
  // 16 places. A file of mode 444 thus comes out as archive plus read-only.
  if (!(external & 0x00800000)) attributes |= CA_ZIP_ATTR_READONLY;
  if (external & 0x40000000) attributes |= CA_ZIP_ATTR_FOLDER;
  return attributes;
}

}  // namespace

CCA_ZipParser::CCA_ZipParser() = default;

CCA_ZipParser::~CCA_ZipParser() { Close(); }

ICA_Zip* CCA_ZipParser::GetZip() { return m_zip.get(); }

// The reader belongs to the caller and is only forgotten. The zip is destroyed, so a pointer from
// GetZip is good only until the next Parse or Close.
void CCA_ZipParser::Close() {
  m_zip.reset();
  m_records.clear();
  m_reader = nullptr;
}

// Refuses a range that leaves the stream. Comparing count with the room left, instead of adding it
// to pos, cannot overflow. A count of 0 succeeds without touching the buffer, which may then be
// null, as for an empty name or extra field.
bool CCA_ZipParser::ReadAt(int64_t pos, void* buffer, int64_t count) {
  if (pos < 0 || count < 0 || pos > m_streamSize || count > m_streamSize - pos) return false;
  if (count == 0) return true;
  return m_reader->SetPosition(static_cast<int>(pos)) &&
         m_reader->ReadBlock(buffer, static_cast<int>(count));
}

int CCA_ZipParser::Parse(ICA_StreamReader* reader) {
  Close();
  if (!reader) return -1;
  m_reader = reader;
  m_streamSize = reader->GetSize();
  if (m_streamSize < kEndRecordSize) return -1;
  m_directoryBudget = m_streamSize + kSpareDirectoryBytes;

  const int64_t span = std::min(m_streamSize, kSearchSpan);
  const int64_t tailStart = m_streamSize - span;
  std::vector<uint8_t> tail(static_cast<size_t>(span));
  if (!ReadAt(tailStart, tail.data(), span)) return -1;

  auto signatureAt = [&](int64_t i, uint32_t sig) { return CA_GetLE32(&tail[static_cast<size_t>(i)]) == sig; };
  // Candidates are tried from the end backwards; one that fails its checks
  // lets the search go on before it.
  for (int64_t i = span - kLocatorSize; i >= 0; --i) {
    // ZIP64 is tried first because such an archive normally ends in a plain end record too, whose
    // fields may hold only all ones. The order within the condition matters: ReadCentralDirectory
    // works from the members the Try call has just set.
    if (signatureAt(i, kZip64LocatorSig) && TryZip64(tailStart + i) && ReadCentralDirectory()) {
      BuildEntries();
      return 0;
    }
  }
  // Each step back allows for one more byte of archive comment. In a 100-byte stream the search
  // starts at 78, where a record without a comment would lie.
  for (int64_t i = span - kEndRecordSize; i >= 0; --i) {
    if (signatureAt(i, kZipEndRecordSig) && TryEndRecord(tailStart + i) && ReadCentralDirectory()) {
      BuildEntries();
      return 0;
    }
  }
  Close();
  return -1;
}

bool CCA_ZipParser::TryZip64(int64_t locatorPos) {
  uint8_t loc[kLocatorSize];
  if (!ReadAt(locatorPos, loc, kLocatorSize)) return false;
  // The record must be on disk 0 of a single disk; split archives are turned down.
  if (CA_GetLE32(loc + 4) != 0 || CA_GetLE32(loc + 16) != 1) return false;
  uint8_t rec[kZip64EndSize];
  const uint64_t offset = CA_GetLE64(loc + 8);
  int64_t pos = -1;
  if (offset <= static_cast<uint64_t>(m_streamSize) && ReadAt(static_cast<int64_t>(offset), rec, kZip64EndSize) &&
      CA_GetLE32(rec) == kZip64EndRecordSig)
    pos = static_cast<int64_t>(offset);
  // With bytes before the archive the recorded offset is short by their
  // count; the record normally sits right before the locator.
  else if (ReadAt(locatorPos - kZip64EndSize, rec, kZip64EndSize) && CA_GetLE32(rec) == kZip64EndRecordSig)
    pos = locatorPos - kZip64EndSize;
  if (pos < 0) return false;
  if (CA_GetLE32(rec + 16) != 0 || CA_GetLE32(rec + 20) != 0) return false;
  m_entriesThisDisk = CA_GetLE64(rec + 24);
  m_totalEntries = CA_GetLE64(rec + 32);
  m_centralSize = CA_GetLE64(rec + 40);
  m_centralOffset = CA_GetLE64(rec + 48);
  m_commentLength = 0;
  if (m_entriesThisDisk != m_totalEntries) return false;
  // Bounding both values by the stream size keeps their sum below from overflowing.
  if (m_centralSize > static_cast<uint64_t>(m_streamSize) || m_centralOffset > static_cast<uint64_t>(m_streamSize))
    return false;
  // The directory is taken to end right where the record starts, and any gap counts as bytes
  // before the archive. With the record at 1500, offset 1000 and size 300, m_bytesBefore is 200
  // and the directory is read from 1200.
  const int64_t end = static_cast<int64_t>(m_centralOffset + m_centralSize);
  if (end > pos) return false;
  m_bytesBefore = pos - end;
  m_endRecordPos = pos;
  m_zip64 = true;
  return true;
}

bool CCA_ZipParser::TryEndRecord(int64_t pos) {
  uint8_t rec[kEndRecordSize];
  if (!ReadAt(pos, rec, kEndRecordSize)) return false;
  if (CA_GetLE16(rec + 4) != 0 || CA_GetLE16(rec + 6) != 0) return false;
  m_entriesThisDisk = CA_GetLE16(rec + 8);
  m_totalEntries = CA_GetLE16(rec + 10);
  if (m_entriesThisDisk != m_totalEntries) return false;
  // A count of 0 stands for 65536 (counts above 16 bits wrap).
  if (m_totalEntries == 0) m_totalEntries = 65536;
  m_centralSize = CA_GetLE32(rec + 12);
  m_centralOffset = CA_GetLE32(rec + 16);
  m_commentLength = CA_GetLE16(rec + 20);
  // Both fields come from 32 bits, so the 64-bit sum cannot wrap. A directory that would end
  // beyond its own record rules the candidate out.
  const int64_t end = static_cast<int64_t>(m_centralOffset + m_centralSize);
  if (end > pos) return false;
  m_bytesBefore = pos - end;
  m_endRecordPos = pos;
  m_zip64 = false;
  return true;
}

bool CCA_ZipParser::ReadCentralDirectory() {
  m_records.clear();
  const int64_t start = m_bytesBefore + static_cast<int64_t>(m_centralOffset);
  const int64_t size = static_cast<int64_t>(m_centralSize);
  // Cheap checks first: the directory lies inside the stream, holds at
  // least one header and starts with one. Only then is it read whole,
  // within what is left of this Parse's budget.
  if (size < kCentralHeaderSize || start < 0 || start > m_streamSize || size > m_streamSize - start) return false;
  uint8_t first[4];
  if (!ReadAt(start, first, sizeof first) || CA_GetLE32(first) != kZipCentralHeaderSig) return false;
  if (size > m_directoryBudget) return false;
  // The budget is charged before the read and not given back, so candidates that fail later still
  // use it up. A 1 MiB stream starts with 17 MiB.
  m_directoryBudget -= size;
  std::vector<uint8_t> dir(static_cast<size_t>(size));
  if (!ReadAt(start, dir.data(), size)) return false;

  uint64_t expected = m_totalEntries;
  int64_t at = 0;
  for (uint64_t count = 0;; ++count) {
    // A 16-bit count holds the total modulo 65536. For 70000 entries it says 4464; the header
    // found after that many raises expected to 70000, where the signature test ends the loop.
    if (count == expected) {
      // Counts that overflowed 16 bits: more headers follow.
      if (at + 4 <= size && CA_GetLE32(&dir[static_cast<size_t>(at)]) == kZipCentralHeaderSig)
        expected += 65536;
      else
        break;
    }
    if (at + kCentralHeaderSize > size) return false;
    const uint8_t* h = &dir[static_cast<size_t>(at)];
    if (CA_GetLE32(h) != kZipCentralHeaderSig) return false;
    CA_ZipRecord r;
    r.versionMadeBy = CA_GetLE16(h + 4);
    r.versionNeeded = CA_GetLE16(h + 6);
    r.flags = CA_GetLE16(h + 8);
    r.method = CA_GetLE16(h + 10);
    r.dosDateTime = (static_cast<uint32_t>(CA_GetLE16(h + 14)) << 16) | CA_GetLE16(h + 12);
    r.crc = CA_GetLE32(h + 16);
    r.compressedSize = CA_GetLE32(h + 20);
    r.uncompressedSize = CA_GetLE32(h + 24);
    r.nameLength = CA_GetLE16(h + 28);
    r.extraLength = CA_GetLE16(h + 30);
    r.commentLength = CA_GetLE16(h + 32);
    r.startDisk = CA_GetLE16(h + 34);
    r.internalAttributes = CA_GetLE16(h + 36);
    r.externalAttributes = CA_GetLE32(h + 38);
    r.localHeaderOffset = CA_GetLE32(h + 42);
    r.centralHeaderPosition = static_cast<uint64_t>(start + at);
    const int64_t total = kCentralHeaderSize + r.nameLength + r.extraLength + r.commentLength;
    // This keeps the name, extra field and comment inside dir, so the walk through the extra field
    // needs to check only against extraLength.
    if (at + total > size) return false;

    // ZIP64 extra block: the 64-bit values of the fields that read all ones.
    const uint8_t* extra = h + kCentralHeaderSize + r.nameLength;
    for (int64_t e = 0; e + 4 <= r.extraLength;) {
      const uint16_t id = CA_GetLE16(extra + e);
      const uint16_t len = CA_GetLE16(extra + e + 2);
      // A block that runs past the field ends the walk but does not fail the archive; the values
      // read so far stand.
      if (e + 4 + len > r.extraLength) break;
      if (id == 0x0001) {
        const uint8_t* v = extra + e + 4;
        int64_t left = len;
        // The block holds a value only for a field that reads all ones, so v moves on only when
        // one is filled. If just compressedSize is 0xFFFFFFFF, the first 8 bytes are its value.
        // The three calls must stay in this order, which is that of the values in the block.
        auto take = [&](uint64_t* field) {
          if (*field != 0xFFFFFFFFu) return;
          if (left < 8) return;
          *field = CA_GetLE64(v);
          v += 8;
          left -= 8;
        };
        take(&r.uncompressedSize);
        take(&r.compressedSize);
        take(&r.localHeaderOffset);
      }
      e += 4 + len;
    }
    // One disagreeing local header rejects the whole directory, and Parse goes on to its next
    // candidate. The call also fills in the record's name and localExtraLength, so it has to come
    // before the record is moved away.
    if (!CheckLocalHeader(r)) return false;
    m_records.push_back(std::move(r));
    at += total;
  }
  return true;
}

bool CCA_ZipParser::CheckLocalHeader(CA_ZipRecord& r) {
  if (r.localHeaderOffset > static_cast<uint64_t>(m_streamSize)) return false;
  const int64_t pos = m_bytesBefore + static_cast<int64_t>(r.localHeaderOffset);
  uint8_t h[kLocalHeaderSize];
  if (!ReadAt(pos, h, kLocalHeaderSize)) return false;
  if (CA_GetLE32(h) != kZipLocalHeaderSig) return false;
  const uint16_t flags = CA_GetLE16(h + 6);
  const uint16_t method = CA_GetLE16(h + 8);
  // Only stored (0) and deflated (8) data is accepted, and both headers must name the same method.
  if (method != r.method || (method != 0 && method != 8)) return false;
  // With bit 3 set the CRC and sizes follow the data in a descriptor, so the fields here need not
  // hold them and are not compared. Otherwise a size must match the low 32 bits of the central
  // value, or be all ones, which defers to ZIP64.
  if (!(flags & 0x0008)) {
    if (CA_GetLE32(h + 14) != r.crc) return false;
    const uint32_t csize = CA_GetLE32(h + 18);
    const uint32_t usize = CA_GetLE32(h + 22);
    if (csize != static_cast<uint32_t>(r.compressedSize) && csize != 0xFFFFFFFFu) return false;
    if (usize != static_cast<uint32_t>(r.uncompressedSize) && usize != 0xFFFFFFFFu) return false;
  }
  if (CA_GetLE16(h + 26) != r.nameLength) return false;
  // The local extra field may differ in length from the central one, and the data starts after the
  // local one, so its length is kept apart.
  r.localExtraLength = CA_GetLE16(h + 28);
  std::vector<char> name(r.nameLength);
  if (!ReadAt(pos + kLocalHeaderSize, name.data(), r.nameLength)) return false;
  r.name = CCA_String(name.data(), r.nameLength);
  return true;
}

void CCA_ZipParser::BuildEntries() {
  m_zip.reset(new CCA_Zip());
  m_zip->InitMaps(static_cast<int>(std::min<size_t>(m_records.size(), INT32_MAX)));
  for (const CA_ZipRecord& r : m_records) {
    // A name is text: it ends at a zero byte, if it holds one.
    CCA_String name = CA_SanitizeEntryName(CCA_String(r.name.GetCStr()));
    // Bit 11 of the flags marks a UTF-8 name; entries keep theirs in ANSI.
    if (r.flags & 0x0800) name = CA_WideToAnsi(CA_UTF8ToWide(name));
    if (name.IsEmpty()) continue;  // nothing left of the name: not filed

    auto* entry = new CCA_ZipEntry();
    entry->SetCompressMethod(r.method == 8 ? 1 : 0);
    entry->SetNameOnly(name);
    entry->SetAttributes(HostAttributes(r.versionMadeBy, r.externalAttributes));

    CA_DateTime t;
    CA_DosDateTimeToDate(r.dosDateTime, &t);
    // The DOS time fills all three kinds first, so those that the timestamp block below lacks
    // still have a value.
    for (int kind = 0; kind < 3; ++kind) entry->SetTime(kind, t);
    const int64_t local = m_bytesBefore + static_cast<int64_t>(r.localHeaderOffset);
    std::vector<uint8_t> extra(r.localExtraLength);
    if (ReadAt(local + kLocalHeaderSize + r.nameLength, extra.data(), r.localExtraLength)) {
      for (size_t e = 0; e + 4 <= extra.size();) {
        const uint16_t id = CA_GetLE16(&extra[e]);
        const uint16_t len = CA_GetLE16(&extra[e + 2]);
        if (e + 4 + len > extra.size()) break;
        if (id == 0x5455 && len >= 1) {  // extended timestamp, "UT"
          const uint8_t flags = extra[e + 4];
          size_t at = e + 5;
          const int kinds[3] = {CA_ZIP_TIME_MODIFICATION, CA_ZIP_TIME_ACCESS, CA_ZIP_TIME_CREATION};
          for (int bit = 0; bit < 3; ++bit) {
            // The times are packed in bit order with no gap for an absent one. Flags 5 with length
            // 9 put modification at e + 5 and creation at e + 9.
            if (!(flags & (1 << bit))) continue;
            if (at + 4 > e + 4 + len) break;
            CA_DateTime ut;
            CA_UnixTimeToDate(CA_GetLE32(&extra[at]), &ut);
            entry->SetTime(kinds[bit], ut);
            at += 4;
          }
          break;
        }
        e += 4 + len;
      }
    }

    bool missing = false;
    if (!entry->IsFolder() && r.compressedSize != 0) {
      const int64_t dataPos = local + kLocalHeaderSize + r.nameLength + r.localExtraLength;
      ICA_StreamReader* window = nullptr;
      // Stream positions and sizes are passed as int, so a member beyond that range gets no window
      // and is filed as missing.
      if (r.compressedSize <= static_cast<uint64_t>(INT32_MAX) && dataPos <= INT32_MAX)
        window = CA_CreateSubStreamReader(m_reader, static_cast<int>(dataPos), static_cast<int>(r.compressedSize));
      if (window)
        entry->SetDataStream(window);
      else
        missing = true;
    }
    const int size = static_cast<int>(std::min<uint64_t>(r.uncompressedSize, INT32_MAX));
    // This and SetUnreadable must follow SetDataStream, which clears both the known-CRC and the
    // unreadable mark; called earlier, their effect would be lost. The offset is passed as
    // recorded, without m_bytesBefore.
    entry->SetRecorded(size, r.crc, missing, static_cast<int64_t>(r.localHeaderOffset));
    // Too large to read, but kept as stored so a rewrite carries it over.
    if (!missing && r.uncompressedSize > static_cast<uint64_t>(kMaxEntrySize)) entry->SetUnreadable(r.uncompressedSize);
    m_zip->AddEntry(name, entry);
  }
}

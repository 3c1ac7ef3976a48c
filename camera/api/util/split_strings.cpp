// CStringAndFilePro: construction, copying and the split-string members.
#include "StringAndFilePro.h"

#include "api/util/split_store.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives one piece more than there are delimiters, so neighbouring or trailing delimiters produce
// empty pieces: "a,,b," split at "," gives "a", "", "b" and "".
template <class Ch>
std::vector<std::basic_string<Ch>> Split(const Ch* text, const Ch* delimiter) {
  std::basic_string<Ch> s(text);
  std::vector<std::basic_string<Ch>> pieces;
  // An empty delimiter matches everywhere without moving `start`, so the loop below would never
  // end; the whole text becomes the single piece instead.
  if (!delimiter || !*delimiter) {
    pieces.push_back(s);
    return pieces;
  }
  std::basic_string<Ch> delim(delimiter);
  size_t start = 0;
  for (size_t at = s.find(delim); at != std::basic_string<Ch>::npos; at = s.find(delim, start)) {
    pieces.push_back(s.substr(start, at - start));
    start = at + delim.size();
  }
  pieces.push_back(s.substr(start));
  return pieces;
}

// Returns 0 on success, 1 when the buffer is too small and 2 when the index is out of range.
// Callers can ask for the size with a null buffer first, then call again with that much room.
template <class Ch>
int Piece(const std::vector<std::basic_string<Ch>>& pieces, unsigned int index, Ch* buffer,
          unsigned int& length) {
  if (index >= pieces.size()) return 2;
  const auto& piece = pieces[index];
  if (!buffer) {
    // Counted in characters with the terminator, not in bytes: "abc" needs 4 in either width.
    length = static_cast<unsigned int>(piece.size() + 1);
    return 0;
  }
  if (length < piece.size() + 1) return 1;
  std::memcpy(buffer, piece.c_str(), (piece.size() + 1) * sizeof(Ch));
  return 0;
}

}  // namespace

// The storage pointer is part of the exported class's layout, so it is
// owned by hand: only these four members create or free it.
CStringAndFilePro::CStringAndFilePro() : m_pSplit(nullptr) {}

// Copies the pieces themselves, so each object can delete its own store.
CStringAndFilePro::CStringAndFilePro(const CStringAndFilePro& other)
    : m_pSplit(other.m_pSplit ? new SplitStore(*other.m_pSplit) : nullptr) {}

CStringAndFilePro::~CStringAndFilePro() { delete m_pSplit; }

CStringAndFilePro& CStringAndFilePro::operator=(const CStringAndFilePro& other) {
  if (this != &other) {
    // The copy is made before the old store is deleted; if the allocation throws, this object
    // still holds its former pieces.
    SplitStore* copy = other.m_pSplit ? new SplitStore(*other.m_pSplit) : nullptr;
    delete m_pSplit;
    m_pSplit = copy;
  }
  return *this;
}

unsigned int CStringAndFilePro::SpliteString(const wchar_t* text, const wchar_t* delimiter) {
  // Null or empty text returns 0 and leaves the pieces of the previous split readable.
  if (!text || !*text) return 0;
  if (!m_pSplit) m_pSplit = new SplitStore();
  m_pSplit->wide = Split(text, delimiter);
  return static_cast<unsigned int>(m_pSplit->wide.size());
}

unsigned int CStringAndFilePro::SpliteString(const char* text, const char* delimiter) {
  if (!text || !*text) return 0;
  if (!m_pSplit) m_pSplit = new SplitStore();
  // Only the narrow list is replaced; pieces of an earlier wide split stay.
  m_pSplit->narrow = Split(text, delimiter);
  return static_cast<unsigned int>(m_pSplit->narrow.size());
}

int CStringAndFilePro::GetSplitedString(unsigned int index, wchar_t* buffer, unsigned int& length) {
  // Before any split this makes an empty store, so every index gives 2.
  if (!m_pSplit) m_pSplit = new SplitStore();
  return Piece(m_pSplit->wide, index, buffer, length);
}

int CStringAndFilePro::GetSplitedString(unsigned int index, char* buffer, unsigned int& length) {
  if (!m_pSplit) m_pSplit = new SplitStore();
  return Piece(m_pSplit->narrow, index, buffer, length);
}

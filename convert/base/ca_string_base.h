// The copy-on-write core shared by CCA_String (bytes) and CCA_WString
// (UTF-16 units). A string is one pointer to a counted block:
//
//   int32 refs | int32 length | int32 allocLength | chars... | 0
//
// The null pointer is the empty string; copies share the block and a writer
// makes it private first (CopyBeforeWrite). Blocks are sized to the exact
// text: nothing is over-allocated, so repeated appends reallocate unless the
// caller reserved room with GetBuffer. A negative `refs` marks a locked
// block, which copies duplicate instead of sharing. Counts are plain
// integers: a string and its copies belong to one thread.
//
// Derived is the concrete class (CRTP), so substrings come back typed.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "base/ca_memory.h"
#include "base/ca_unicode_case.h"

template <class CharT>
struct CA_StringData {
  int32_t refs;
  int32_t length;
  int32_t allocLength;

  CharT* chars() { return reinterpret_cast<CharT*>(reinterpret_cast<char*>(this) + kHeader); }
  static constexpr size_t kHeader = 12;
};
static_assert(sizeof(CA_StringData<char>) == 12, "12-byte block header");

template <class CharT>
struct CA_CharTraits;

template <>
struct CA_CharTraits<char> {
  static int Length(const char* s) { return static_cast<int>(std::strlen(s)); }
  static const char* Search(const char* hay, const char* needle) { return std::strstr(hay, needle); }
  static bool IsSpace(char c) { return CA_AsciiIsSpace(c); }
  static char ToLower(char c) { return CA_AsciiToLower(c); }
  static unsigned Unsigned(char c) { return static_cast<unsigned char>(c); }
};

template <>
struct CA_CharTraits<char16_t> {
  static int Length(const char16_t* s) {
    const char16_t* p = s;
    while (*p) ++p;
    return static_cast<int>(p - s);
  }
  static const char16_t* Search(const char16_t* hay, const char16_t* needle) {
    if (!*needle) return hay;
    for (; *hay; ++hay) {
      const char16_t* h = hay;
      const char16_t* n = needle;
      while (*h && *n && *h == *n) ++h, ++n;
      if (!*n) return hay;
    }
    return nullptr;
  }
  static bool IsSpace(char16_t c) { return CA_UnicodeIsSpace(c); }
  static char16_t ToLower(char16_t c) { return CA_UnicodeToLower(c); }
  static unsigned Unsigned(char16_t c) { return c; }
};

template <class Derived, class CharT>
class CCA_StringBase {
 public:
  using Traits = CA_CharTraits<CharT>;
  using Data = CA_StringData<CharT>;

  CCA_StringBase() = default;
  CCA_StringBase(const CharT* text, int len = -1) {
    if (!text) return;
    if (len == -1) len = Traits::Length(text);
    if (len < 1) return;
    m_data = AllocBuffer(len);
    if (m_data) std::memcpy(m_data->chars(), text, Bytes(len));
  }
  CCA_StringBase(const CCA_StringBase& other) { ShareOrCopy(other); }
  CCA_StringBase(CCA_StringBase&& other) noexcept : m_data(other.m_data) { other.m_data = nullptr; }
  ~CCA_StringBase() { Release(); }

  Derived& operator=(const CCA_StringBase& other) {
    if (m_data != other.m_data) {
      if ((m_data && m_data->refs < 0) || (other.m_data && other.m_data->refs < 0)) {
        AssignCopy(other.GetLength(), other.GetCStr());
      } else {
        Release();
        ShareOrCopy(other);
      }
    }
    return self();
  }
  Derived& operator=(CCA_StringBase&& other) noexcept {
    if (this != &other) {
      Release();
      m_data = other.m_data;
      other.m_data = nullptr;
    }
    return self();
  }
  Derived& operator=(const CharT* text) {
    if (!text || !*text)
      Release();
    else
      AssignCopy(Traits::Length(text), text);
    return self();
  }

  Derived& operator+=(const CCA_StringBase& other) {
    if (other.m_data) {
      // Appending a string to itself: keep the other block alive meanwhile.
      Derived keep(static_cast<const Derived&>(other));
      ConcatInPlace(keep.GetLength(), keep.GetCStr());
    }
    return self();
  }
  Derived& operator+=(const CharT* text) {
    if (text) ConcatInPlace(Traits::Length(text), text);
    return self();
  }

  bool IsEmpty() const { return !m_data || m_data->length <= 0; }
  int GetLength() const { return m_data ? m_data->length : 0; }
  const CharT* GetCStr() const { return m_data ? m_data->chars() : EmptyText(); }
  operator const CharT*() const { return GetCStr(); }

  // -1, 0 or 1, comparing units as unsigned values. The empty string equals
  // a null text and the empty text; a non-empty string is above a null text.
  int Compare(const CharT* text) const { return CompareWith(text, false); }
  int CompareNoCase(const CharT* text) const { return CompareWith(text, true); }

  // First occurrence of `text`; -1 when absent, when text is null or the
  // string is empty.
  int Find(const CharT* text) const {
    if (!text || IsEmpty()) return -1;
    const CharT* hit = Traits::Search(GetCStr(), text);
    return hit ? static_cast<int>(hit - GetCStr()) : -1;
  }
  // Last occurrence of one character; -1 when absent.
  int ReverseFind(CharT ch) const {
    if (IsEmpty() || ch == 0) return -1;
    const CharT* s = GetCStr();
    int n = Traits::Length(s);
    for (int i = n - 1; i >= 0; --i)
      if (s[i] == ch) return i;
    return -1;
  }

  Derived Mid(int first, int count) const {
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    int len = GetLength();
    if (first >= len) return Derived();
    if (count > len - first) count = len - first;
    if (first == 0 && count == len) return static_cast<const Derived&>(*this);
    return Derived(GetCStr() + first, count);
  }
  Derived Mid(int first) const { return Mid(first, GetLength() - (first < 0 ? 0 : first)); }
  Derived Left(int count) const {
    if (count < 0) count = 0;
    if (count >= GetLength()) return static_cast<const Derived&>(*this);
    return Derived(GetCStr(), count);
  }
  Derived Right(int count) const {
    if (count < 0) count = 0;
    int len = GetLength();
    if (count >= len) return static_cast<const Derived&>(*this);
    return Derived(GetCStr() + len - count, count);
  }

  void MakeLower() {
    if (IsEmpty()) return;
    CopyBeforeWrite();
    CharT* s = m_data->chars();
    for (int i = 0; s[i]; ++i) s[i] = Traits::ToLower(s[i]);
  }

  // White space as the library defines it (ca_unicode_case.h).
  void TrimRight() {
    TrimRightWhere([](CharT c) { return Traits::IsSpace(c); });
  }
  void TrimLeft() {
    TrimLeftWhere([](CharT c) { return Traits::IsSpace(c); });
  }

  // Replaces every non-overlapping occurrence of oldText, left to right, in
  // every zero-terminated segment of the text (embedded zeros included);
  // returns the count. A null newText counts as empty.
  int Replace(const CharT* oldText, const CharT* newText) {
    if (IsEmpty() || !oldText || !*oldText) return 0;
    const int oldLen = Traits::Length(oldText);
    const int newLen = newText ? Traits::Length(newText) : 0;
    const CharT* src = m_data->chars();
    const int len = m_data->length;

    int count = 0;
    for (int pos = 0; pos < len;) {
      const CharT* seg = src + pos;
      for (const CharT* hit = Traits::Search(seg, oldText); hit;
           hit = Traits::Search(hit + oldLen, oldText))
        ++count;
      pos += Traits::Length(seg) + 1;
    }
    if (count == 0) return 0;

    const int64_t resultLen = int64_t(len) + int64_t(newLen - oldLen) * count;
    if (resultLen > INT32_MAX) return 0;
    Data* out = AllocBuffer(static_cast<int>(resultLen));
    if (!out && resultLen > 0) return 0;
    CharT* dst = out ? out->chars() : nullptr;
    for (int pos = 0; pos < len;) {
      const CharT* seg = src + pos;
      const int segLen = Traits::Length(seg);
      const CharT* cur = seg;
      for (const CharT* hit = Traits::Search(cur, oldText); hit;
           hit = Traits::Search(cur, oldText)) {
        std::memcpy(dst, cur, Bytes(hit - cur));
        dst += hit - cur;
        if (newLen) std::memcpy(dst, newText, Bytes(newLen));
        dst += newLen;
        cur = hit + oldLen;
      }
      const CharT* segEnd = seg + segLen;
      std::memcpy(dst, cur, Bytes(segEnd - cur));
      dst += segEnd - cur;
      pos += segLen + 1;
      if (pos <= len) *dst++ = 0;  // the embedded zero between segments
    }
    if (out) {
      AssignCopy(out->length, out->chars());
      CA_Free(out);
    } else {
      Release();
    }
    return count;
  }

  // A private writable buffer of at least minLength units holding the text.
  // When a new block is needed it gets max(minLength, length) units and the
  // length reads that size until ReleaseBuffer.
  CharT* GetBuffer(int minLength) {
    if (minLength < 0) minLength = 0;
    if (m_data && m_data->refs <= 1 && m_data->refs >= 0 && m_data->allocLength >= minLength)
      return m_data->chars();
    const int oldLen = GetLength();
    const int size = minLength > oldLen ? minLength : oldLen;
    Data* block = AllocBuffer(size, true);
    if (!block) return nullptr;
    if (oldLen) std::memcpy(block->chars(), m_data->chars(), Bytes(oldLen));
    block->chars()[oldLen] = 0;
    Release();
    m_data = block;
    return m_data->chars();
  }
  // Sets the length (-1: measure up to the first zero) and terminates.
  void ReleaseBuffer(int newLength = -1) {
    if (!m_data) {
      if (newLength <= 0) return;
      m_data = AllocBuffer(newLength);
      if (m_data) std::memset(m_data->chars(), 0, Bytes(newLength));
      return;
    }
    CopyBeforeWrite();
    if (newLength == -1) newLength = Traits::Length(m_data->chars());
    if (newLength < 0) newLength = 0;
    if (newLength > m_data->allocLength) newLength = m_data->allocLength;
    m_data->length = newLength;
    m_data->chars()[newLength] = 0;
  }

  // Diagnostics for tests of the sharing rules: the block's count, 0 for
  // the null string.
  int GetRefCount() const { return m_data ? m_data->refs : 0; }

 protected:
  Derived& self() { return static_cast<Derived&>(*this); }
  static constexpr size_t Bytes(ptrdiff_t units) { return static_cast<size_t>(units) * sizeof(CharT); }
  static const CharT* EmptyText() {
    static const CharT kEmpty[1] = {0};
    return kEmpty;
  }

  // A new block with refs 1, length = allocLength = n, terminated at n.
  // Null for n below 1 (unless a zero-length block is asked for) or when the
  // allocator fails.
  static Data* AllocBuffer(int n, bool allowZero = false) {
    if (n < 0 || (n == 0 && !allowZero)) return nullptr;
    size_t size;
    if (!CA_CheckedSize(static_cast<size_t>(n) + 1, sizeof(CharT), Data::kHeader, SIZE_MAX, &size))
      return nullptr;
    Data* d = static_cast<Data*>(CA_Alloc(size));
    if (!d) return nullptr;
    d->refs = 1;
    d->length = n;
    d->allocLength = n;
    d->chars()[n] = 0;
    return d;
  }

  void Release() {
    if (!m_data) return;
    if (--m_data->refs <= 0) CA_Free(m_data);
    m_data = nullptr;
  }

  void ShareOrCopy(const CCA_StringBase& other) {
    if (!other.m_data) {
      m_data = nullptr;
    } else if (other.m_data->refs < 0) {
      m_data = AllocBuffer(other.m_data->length);
      if (m_data) std::memcpy(m_data->chars(), other.m_data->chars(), Bytes(other.m_data->length));
    } else {
      m_data = other.m_data;
      ++m_data->refs;
    }
  }

  void CopyBeforeWrite() {
    if (!m_data || m_data->refs <= 1) return;
    Data* old = m_data;
    Data* copy = AllocBuffer(old->length, true);
    if (!copy) return;
    std::memcpy(copy->chars(), old->chars(), Bytes(old->length));
    --old->refs;
    m_data = copy;
  }

  void AssignCopy(int len, const CharT* chars) {
    if (len <= 0 || !chars) {
      Release();
      return;
    }
    if (m_data && m_data->refs >= 0 && m_data->refs <= 1 && m_data->allocLength >= len) {
      std::memmove(m_data->chars(), chars, Bytes(len));
      m_data->length = len;
      m_data->chars()[len] = 0;
      return;
    }
    Data* block = AllocBuffer(len);
    if (!block) return;
    std::memcpy(block->chars(), chars, Bytes(len));  // chars may lie in the old block
    Release();
    m_data = block;
  }

  void ConcatInPlace(int n, const CharT* s) {
    if (n <= 0 || !s) return;
    if (!m_data) {
      m_data = AllocBuffer(n);
      if (m_data) std::memcpy(m_data->chars(), s, Bytes(n));
      return;
    }
    const int len = m_data->length;
    if (int64_t(len) + n > INT32_MAX) return;
    if (m_data->refs >= 0 && m_data->refs <= 1 && m_data->allocLength >= len + n) {
      std::memmove(m_data->chars() + len, s, Bytes(n));
      m_data->length = len + n;
      m_data->chars()[len + n] = 0;
      return;
    }
    Data* block = AllocBuffer(len + n);
    if (!block) return;
    std::memcpy(block->chars(), m_data->chars(), Bytes(len));
    std::memcpy(block->chars() + len, s, Bytes(n));
    Release();
    m_data = block;
  }

  // A new string holding left then right, sized to the exact sum.
  static Derived ConcatCopy(int len1, const CharT* s1, int len2, const CharT* s2) {
    Derived out;
    if (int64_t(len1) + len2 < 1 || int64_t(len1) + len2 > INT32_MAX) return out;
    out.m_data = AllocBuffer(len1 + len2);
    if (!out.m_data) return out;
    if (len1) std::memcpy(out.m_data->chars(), s1, Bytes(len1));
    if (len2) std::memcpy(out.m_data->chars() + len1, s2, Bytes(len2));
    return out;
  }

  template <class Pred>
  void TrimRightWhere(Pred pred) {
    if (IsEmpty()) return;
    const CharT* s = m_data->chars();
    int n = Traits::Length(s);
    int end = n;
    while (end > 0 && pred(s[end - 1])) --end;
    if (end == n) return;
    CopyBeforeWrite();
    m_data->chars()[end] = 0;
    m_data->length = end;
  }
  template <class Pred>
  void TrimLeftWhere(Pred pred) {
    if (IsEmpty()) return;
    const CharT* s = m_data->chars();
    int start = 0;
    while (s[start] && pred(s[start])) ++start;
    if (start == 0) return;
    CopyBeforeWrite();
    const int keep = m_data->length - start;
    std::memmove(m_data->chars(), m_data->chars() + start, Bytes(keep));
    m_data->length = keep;
    m_data->chars()[keep] = 0;
  }

  int CompareWith(const CharT* text, bool noCase) const {
    if (!text) return IsEmpty() ? 0 : 1;
    const CharT* s = GetCStr();
    for (;; ++s, ++text) {
      unsigned a = Traits::Unsigned(noCase ? Traits::ToLower(*s) : *s);
      unsigned b = Traits::Unsigned(noCase ? Traits::ToLower(*text) : *text);
      if (a != b) return a < b ? -1 : 1;
      if (!a) return 0;
    }
  }

  Data* m_data = nullptr;
};

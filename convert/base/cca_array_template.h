// Growable array of one element type, stored by value in the library's
// allocator: strings of either width, pointers, integers, floats, 8-byte
// values, path points. New elements are constructed (empty strings, zero
// bytes for everything else) and strings are released when they leave the
// array. Elements must be movable by copying their bytes, which all the
// element types above are (a string is one pointer).
//
// Growth: the stored step, or with step 0 (the default) one eighth of the
// size, clamped to 4 ... 1024 elements.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/ca_array_growth.h"
#include "base/ca_memory.h"

template <class T>
class CCA_ArrayTemplate {
 public:
  CCA_ArrayTemplate() = default;
  ~CCA_ArrayTemplate() { RemoveAll(); }
  CCA_ArrayTemplate(const CCA_ArrayTemplate& other) { Copy(other); }
  CCA_ArrayTemplate& operator=(const CCA_ArrayTemplate& other) {
    if (this != &other) Copy(other);
    return *this;
  }

  int GetSize() const { return m_size; }
  T& operator[](int i) { return m_data[i]; }
  const T& operator[](int i) const { return m_data[i]; }
  T& GetAt(int i) { return m_data[i]; }
  const T& GetAt(int i) const { return m_data[i]; }
  T* GetData() { return m_data; }
  const T* GetData() const { return m_data; }

  // False (and nothing changed) when the memory cannot be had.
  bool SetSize(int n, int step = -1) {
    if (step != -1) m_growBy = step;
    if (n <= 0) {
      FreeData();
      return true;
    }
    if (!m_data) {
      size_t bytes;
      if (!CA_CheckedSize(static_cast<size_t>(n), sizeof(T), 0, SIZE_MAX / 2, &bytes)) return false;
      m_data = static_cast<T*>(CA_Alloc(bytes));
      if (!m_data) return false;
      Construct(0, n);
      m_size = m_alloc = n;
      return true;
    }
    if (n > m_alloc) {
      const int newAlloc = CA_GrownCapacity(n, m_size, m_alloc, m_growBy);
      size_t bytes;
      if (!CA_CheckedSize(static_cast<size_t>(newAlloc), sizeof(T), 0, SIZE_MAX / 2, &bytes))
        return false;
      T* p = static_cast<T*>(CA_Realloc(m_data, bytes));
      if (!p) return false;
      m_data = p;
      m_alloc = newAlloc;
    }
    if (n > m_size)
      Construct(m_size, n);
    else
      Destroy(n, m_size);
    m_size = n;
    return true;
  }

  // Appends a copy of the element; its index, or -1 when out of memory.
  int Add(const T& element) {
    T copy(element);  // the element may live in this array
    if (!SetSize(m_size + 1)) return -1;
    m_data[m_size - 1] = copy;
    return m_size - 1;
  }

  // index -1 (or the size) appends; elements from index on move up by one.
  bool InsertAt(int index, const T& element) {
    if (index < 0 || index > m_size) index = m_size;
    T copy(element);
    const int old = m_size;
    if (!SetSize(old + 1)) return false;
    if (index < old) {
      Destroy(old, old + 1);
      std::memmove(static_cast<void*>(m_data + index + 1), static_cast<const void*>(m_data + index),
                   sizeof(T) * static_cast<size_t>(old - index));
      Construct(index, index + 1);
    }
    m_data[index] = copy;
    return true;
  }

  bool RemoveAt(int index, int count = 1) {
    if (index < 0 || count <= 0 || index >= m_size) return false;
    if (count > m_size - index) count = m_size - index;
    Destroy(index, index + count);
    std::memmove(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + index + count),
                 sizeof(T) * static_cast<size_t>(m_size - index - count));
    m_size -= count;
    return true;
  }

  // Releases all elements (last first) and the block; the step stays.
  void RemoveAll() { FreeData(); }

  bool Copy(const CCA_ArrayTemplate& other) {
    if (this == &other) return true;
    RemoveAll();
    m_growBy = other.m_growBy;
    if (!SetSize(other.m_size)) return false;
    for (int i = 0; i < m_size; ++i) m_data[i] = other.m_data[i];
    return true;
  }

  void FreeData() {
    if (m_data) {
      Destroy(0, m_size);
      CA_Free(m_data);
    }
    m_data = nullptr;
    m_size = m_alloc = 0;
  }

 private:
  void Construct(int from, int to) {
    if constexpr (std::is_trivially_default_constructible_v<T>) {
      std::memset(static_cast<void*>(m_data + from), 0, sizeof(T) * static_cast<size_t>(to - from));
    } else {
      for (int i = from; i < to; ++i) new (m_data + i) T();
    }
  }
  void Destroy(int from, int to) {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (int i = to - 1; i >= from; --i) m_data[i].~T();
    }
  }

  T* m_data = nullptr;
  int m_size = 0;
  int m_alloc = 0;
  int m_growBy = 0;
};

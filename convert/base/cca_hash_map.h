// The one hash-map scheme behind CCA_PtrMap, CCA_StrPtrMap and
// CCA_StrStrMap (and their wide-keyed forms).
//
// Buckets: null until the first insertion, 17 from the constructor; a key
// goes to hash % bucket count, at the head of that bucket's chain. When the
// entry count reaches the bucket count at an insertion, the bucket count
// becomes CA_HashTableSizeFor(count + count / 2) and every live entry is
// linked again: the old buckets are walked in order, each chain from its
// head, and each node is put at the head of its new bucket.
// Nodes come from blocks of 10 (CCA_NodeBlock) and are recycled through a
// free list; a new block's first node is handed out first.
// Iteration runs bucket by bucket, each chain newest first; this order shows
// in the files the library writes (zip entries), so it is part of the
// contract.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "base/ca_hash.h"
#include "base/ca_memory.h"
#include "base/cca_node_block.h"

// An iteration position; kBeforeStart before the first GetNextPair.
using CA_POSITION = void*;
inline CA_POSITION CA_BeforeStartPosition() { return reinterpret_cast<CA_POSITION>(intptr_t(-1)); }

// Ops: static size_t Hash(KeyArg); static bool Equal(const Key&, KeyArg);
//      static KeyArg Arg(const Key&); static Key Make(KeyArg).
template <class Key, class KeyArg, class Value, class Ops>
class CCA_HashMapBase {
 public:
  CCA_HashMapBase() = default;
  ~CCA_HashMapBase() { RemoveAll(); }
  CCA_HashMapBase(const CCA_HashMapBase&) = delete;
  CCA_HashMapBase& operator=(const CCA_HashMapBase&) = delete;

  int GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  int GetBucketCount() const { return m_bucketCount; }
  bool HasBuckets() const { return m_buckets != nullptr; }

  bool Lookup(KeyArg key, Value& value) const {
    size_t hash;
    Node* node = FindNode(key, &hash);
    if (!node) return false;
    value = node->value;
    return true;
  }
  bool Contains(KeyArg key) const {
    size_t hash;
    return FindNode(key, &hash) != nullptr;
  }

  // The value slot of key, inserting an empty entry when it is absent.
  // (Out of memory, the slot of a shared dummy is returned and nothing is
  // inserted.)
  Value& operator[](KeyArg key) {
    size_t hash;
    if (Node* node = FindNode(key, &hash)) return node->value;
    if (!m_buckets && !AllocBuckets(CA_HashTableSizeFor(m_bucketCount))) return Dummy();
    Node* node = NewNode();
    if (!node) return Dummy();
    node->hash = hash;
    node->key = Ops::Make(key);
    size_t b = hash % static_cast<size_t>(m_bucketCount);
    node->next = m_buckets[b];
    m_buckets[b] = node;
    return node->value;
  }
  void Set(KeyArg key, const Value& value) { (*this)[key] = value; }

  bool Remove(KeyArg key) {
    if (!m_buckets) return false;
    size_t hash = Ops::Hash(key);
    Node** link = &m_buckets[hash % static_cast<size_t>(m_bucketCount)];
    for (Node* node = *link; node; link = &node->next, node = node->next) {
      if (node->hash == hash && Ops::Equal(node->key, key)) {
        *link = node->next;
        FreeNode(node);
        if (m_count == 0) RemoveAll();
        return true;
      }
    }
    return false;
  }

  // Frees buckets, nodes and blocks; the bucket count stays.
  void RemoveAll() {
    if (m_buckets) {
      for (int i = 0; i < m_bucketCount; ++i)
        for (Node* node = m_buckets[i]; node; node = node->next) node->~Node();
      CA_Free(m_buckets);
      m_buckets = nullptr;
    }
    if (m_blocks) m_blocks->FreeChain();
    m_blocks = nullptr;
    m_freeList = nullptr;
    m_count = 0;
  }

  // Sizes the buckets for count entries. Meant for an empty map; a map that
  // holds entries is emptied first.
  void InitBuckets(int count, bool allocNow = true) {
    if (m_count) RemoveAll();
    if (m_buckets) {
      CA_Free(m_buckets);
      m_buckets = nullptr;
    }
    m_bucketCount = CA_HashTableSizeFor(count);
    if (allocNow) AllocBuckets(m_bucketCount);
  }

  CA_POSITION GetFirstPosition() const { return m_count ? CA_BeforeStartPosition() : nullptr; }

  // Returns the entry at pos and advances pos (null after the last entry).
  void GetNextPair(CA_POSITION& pos, Key& key, Value& value) const {
    Node* node = static_cast<Node*>(pos);
    if (pos == CA_BeforeStartPosition()) node = FirstInBucketFrom(0);
    if (!node) {
      pos = nullptr;
      return;
    }
    key = node->key;
    value = node->value;
    Node* next = node->next;
    if (!next) next = FirstInBucketFrom(node->hash % static_cast<size_t>(m_bucketCount) + 1);
    pos = next;
  }

 protected:
  struct Node {
    Node* next;
    size_t hash;
    Key key;
    Value value;
  };

  Node* FindNode(KeyArg key, size_t* hashOut) const {
    size_t hash = Ops::Hash(key);
    *hashOut = hash;
    if (!m_buckets) return nullptr;
    for (Node* node = m_buckets[hash % static_cast<size_t>(m_bucketCount)]; node; node = node->next)
      if (node->hash == hash && Ops::Equal(node->key, key)) return node;
    return nullptr;
  }

 private:
  static Value& Dummy() {
    static Value dummy{};
    dummy = Value{};
    return dummy;
  }

  bool AllocBuckets(int count) {
    size_t bytes;
    if (!CA_CheckedSize(static_cast<size_t>(count), sizeof(Node*), 0, SIZE_MAX / 2, &bytes)) return false;
    auto** buckets = static_cast<Node**>(CA_Alloc(bytes));
    if (!buckets) return false;
    std::memset(buckets, 0, bytes);
    m_buckets = buckets;
    m_bucketCount = count;
    return true;
  }

  Node* FirstInBucketFrom(size_t bucket) const {
    if (!m_buckets) return nullptr;
    for (size_t b = bucket; b < static_cast<size_t>(m_bucketCount); ++b)
      if (m_buckets[b]) return m_buckets[b];
    return nullptr;
  }

  void Grow() {
    const int wanted = CA_HashTableSizeFor(m_count + m_count / 2);
    if (wanted <= m_bucketCount) return;
    Node** old = m_buckets;
    const int oldCount = m_bucketCount;
    m_buckets = nullptr;
    if (!AllocBuckets(wanted)) {
      m_buckets = old;  // keep the short buckets; chains just grow longer
      return;
    }
    for (int i = 0; i < oldCount; ++i) {
      Node* node = old[i];
      while (node) {
        Node* next = node->next;
        size_t b = node->hash % static_cast<size_t>(m_bucketCount);
        node->next = m_buckets[b];
        m_buckets[b] = node;
        node = next;
      }
    }
    CA_Free(old);
  }

  Node* NewNode() {
    if (m_count >= m_bucketCount) Grow();
    if (!m_freeList) {
      CCA_NodeBlock* block = CCA_NodeBlock::Create(&m_blocks, kNodesPerBlock, sizeof(Node));
      if (!block) return nullptr;
      Node* nodes = static_cast<Node*>(block->data());
      for (int i = kNodesPerBlock - 1; i >= 0; --i) {
        nodes[i].next = m_freeList;
        m_freeList = &nodes[i];
      }
    }
    Node* node = m_freeList;
    m_freeList = node->next;
    ++m_count;
    Node* fresh = new (node) Node{nullptr, 0, Key(), Value()};
    return fresh;
  }

  void FreeNode(Node* node) {
    node->~Node();
    node->next = m_freeList;
    m_freeList = node;
    --m_count;
  }

  static constexpr int kNodesPerBlock = 10;

  Node** m_buckets = nullptr;
  int m_bucketCount = 17;
  Node* m_freeList = nullptr;
  CCA_NodeBlock* m_blocks = nullptr;
  int m_count = 0;
};

// Blocks of map nodes: n nodes preceded by one link word. A map's blocks
// form a singly linked chain, newest first.
#pragma once

#include <cstddef>

class CCA_NodeBlock {
 public:
  // Pushes a new block of count nodes of nodeSize bytes onto *head; the
  // block, or null when the memory cannot be had.
  static CCA_NodeBlock* Create(CCA_NodeBlock** head, size_t count, size_t nodeSize);
  // Frees the whole chain starting at this block.
  void FreeChain();
  // The first node's storage.
  void* data() { return this + 1; }

 private:
  CCA_NodeBlock* m_next;
};

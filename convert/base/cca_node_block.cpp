/*
 * Puts the link and the nodes in one allocation, so one CA_Free releases both. A failed Create
 * leaves the chain as it was.
 */
#include "base/cca_node_block.h"

#include <cstdint>

#include "base/ca_memory.h"

CCA_NodeBlock* CCA_NodeBlock::Create(CCA_NodeBlock** head, size_t count, size_t nodeSize) {
  size_t bytes;
  if (!CA_CheckedSize(count, nodeSize, sizeof(CCA_NodeBlock), SIZE_MAX / 2, &bytes)) return nullptr;
  auto* block = static_cast<CCA_NodeBlock*>(CA_Alloc(bytes));
  if (!block) return nullptr;
  block->m_next = *head;
  *head = block;
  return block;
}

void CCA_NodeBlock::FreeChain() {
  CCA_NodeBlock* b = this;
  while (b) {
    // The link must be read before its block is freed.
    CCA_NodeBlock* next = b->m_next;
    CA_Free(b);
    b = next;
  }
}

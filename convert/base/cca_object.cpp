/*
 * Routes object storage through CA_Alloc and CA_Free, turning a null allocation into
 * std::bad_alloc.
 */
#include "base/cca_object.h"

#include <new>

#include "base/ca_memory.h"

void* CCA_Object::operator new(size_t size) {
  void* p = CA_Alloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

void CCA_Object::operator delete(void* p) { CA_Free(p); }

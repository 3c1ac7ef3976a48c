// Common base of the library's polymorphic framework classes (streams, XML,
// zip, codecs, fonts, device, OFD model). Objects live in the library's
// allocator and are destroyed through the virtual destructor.
#pragma once

#include <cstddef>

class CCA_Object {
 public:
  CCA_Object() = default;
  virtual ~CCA_Object() = default;
  CCA_Object(const CCA_Object&) = default;
  CCA_Object& operator=(const CCA_Object&) = default;

  static void* operator new(size_t size);
  static void operator delete(void* p);
};

// A CCA_Object that carries one re-entrant lock (the Windows critical
// section it stands for may be entered again by its owner). Classes reached
// from more than one call path (font object, font manager, pages, documents)
// derive from it and guard their containers with CCA_AutoLock.
#pragma once

#include <mutex>

#include "base/cca_object.h"

class CCA_MutexObject : public CCA_Object {
 public:
  std::recursive_mutex* GetCriticalSection() { return &m_lock; }

 protected:
  std::recursive_mutex m_lock;
};

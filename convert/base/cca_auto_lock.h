// Scoped lock over a critical section: entered on construction, left on
// destruction. A null section is allowed and locks nothing.
#pragma once

#include <mutex>

#include "base/cca_mutex_object.h"

class CCA_AutoLock {
 public:
  explicit CCA_AutoLock(std::recursive_mutex* cs) : m_cs(cs) {
    if (m_cs) m_cs->lock();
  }
  explicit CCA_AutoLock(CCA_MutexObject* obj) : CCA_AutoLock(obj ? obj->GetCriticalSection() : nullptr) {}
  ~CCA_AutoLock() {
    if (m_cs) m_cs->unlock();
  }
  CCA_AutoLock(const CCA_AutoLock&) = delete;
  CCA_AutoLock& operator=(const CCA_AutoLock&) = delete;

 private:
  std::recursive_mutex* m_cs;
};

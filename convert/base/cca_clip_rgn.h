// A clip region in device pixels: a rectangle (kind 0) or a rectangle with
// an 8-bit coverage mask exactly its size (kind 1). An empty box lets
// nothing through. The bitmap's compositing reads it; the render device
// builds it up.
#pragma once

#include "base/cca_object.h"
#include "base/cca_rect.h"

class CCA_Dib;

class CCA_ClipRgn : public CCA_Object {
 public:
  enum Kind { kRect = 0, kMask = 1 };

  explicit CCA_ClipRgn(const CCA_Rect& box);
  // Same kind and box; the mask is cloned.
  CCA_ClipRgn(const CCA_ClipRgn& other);
  CCA_ClipRgn& operator=(const CCA_ClipRgn&) = delete;
  ~CCA_ClipRgn() override;

  int GetKind() const { return m_kind; }
  const CCA_Rect& GetBox() const { return m_box; }
  // The coverage mask of a kind-1 region, else null.
  const CCA_Dib* GetMask() const { return m_mask; }

  // Becomes a kind-0 region of that box.
  void SetRect(const CCA_Rect& box);
  // Becomes a kind-1 region owning mask (format 3, the box's size); a null
  // mask or one of another size makes it a kind-0 region of the box.
  void SetMask(const CCA_Rect& box, CCA_Dib* mask);

 private:
  int m_kind = kRect;
  CCA_Rect m_box;
  CCA_Dib* m_mask = nullptr;
};

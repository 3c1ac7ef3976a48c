/*
 * Keeps kind and mask in step: m_mask is set exactly when the kind is kMask.
 */
#include "base/cca_clip_rgn.h"

#include "base/cca_dib.h"

CCA_ClipRgn::CCA_ClipRgn(const CCA_Rect& box) : m_box(box) {}

CCA_ClipRgn::CCA_ClipRgn(const CCA_ClipRgn& other)
    : CCA_Object(other), m_kind(other.m_kind), m_box(other.m_box) {
  if (other.m_mask) m_mask = other.m_mask->Clone();
  // If cloning fails, the copy becomes a plain rectangle.
  if (!m_mask) m_kind = kRect;
}

CCA_ClipRgn::~CCA_ClipRgn() { delete m_mask; }

void CCA_ClipRgn::SetRect(const CCA_Rect& box) {
  delete m_mask;
  m_mask = nullptr;
  m_kind = kRect;
  m_box = box;
}

void CCA_ClipRgn::SetMask(const CCA_Rect& box, CCA_Dib* mask) {
  SetRect(box);
  if (!mask) return;
  if (mask->GetFormat() != CA_DIB_MASK8 || mask->GetWidth() != box.Width() ||
      mask->GetHeight() != box.Height()) {
    // The region takes ownership at the call, so a rejected mask is freed here.
    delete mask;
    return;
  }
  m_mask = mask;
  m_kind = kMask;
}

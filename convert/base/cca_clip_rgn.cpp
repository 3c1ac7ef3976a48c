#include "base/cca_clip_rgn.h"

#include <cstring>

#include "base/cca_dib.h"

CCA_ClipRgn::CCA_ClipRgn(const CCA_Rect& box) : m_box(box) {}

CCA_ClipRgn::CCA_ClipRgn(const CCA_ClipRgn& other)
    : CCA_Object(other), m_kind(other.m_kind), m_box(other.m_box) {
  if (other.m_mask) m_mask = other.m_mask->Clone();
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
    delete mask;
    return;
  }
  m_mask = mask;
  m_kind = kMask;
}

namespace {

// A zero-filled 8-bit mask of the rectangle's size.
CCA_Dib* NewMask(const CCA_Rect& rect) {
  CCA_Dib* mask = new CCA_Dib();
  if (!mask->Create(rect.Width(), rect.Height(), CA_DIB_MASK8)) {
    delete mask;
    return nullptr;
  }
  return mask;
}

// Sets the part of area (in the same space as origin) that lies in mask,
// whose top-left pixel sits at origin, to 255.
void FillArea(CCA_Dib* mask, const CCA_Rect& origin, const CCA_Rect& area) {
  CCA_Rect r = area;
  r.Offset(-origin.left, -origin.top);
  if (!r.Intersect(CCA_Rect(0, 0, mask->GetWidth(), mask->GetHeight()))) return;
  for (int y = r.top; y < r.bottom; ++y) std::memset(mask->GetScanline(y) + r.left, 255, r.Width());
}

// Copies (or ORs) source, placed at sourceBox, into mask placed at maskBox.
void PutMask(CCA_Dib* mask, const CCA_Rect& maskBox, const CCA_Dib& source, const CCA_Rect& sourceBox, bool orIn) {
  CCA_Rect r = sourceBox;
  if (!r.Intersect(maskBox)) return;
  for (int y = r.top; y < r.bottom; ++y) {
    uint8_t* out = mask->GetScanline(y - maskBox.top) + (r.left - maskBox.left);
    const uint8_t* in = source.GetScanline(y - sourceBox.top) + (r.left - sourceBox.left);
    if (orIn) {
      for (int x = 0; x < r.Width(); ++x) out[x] |= in[x];
    } else {
      std::memcpy(out, in, r.Width());
    }
  }
}

CCA_Rect MaskRect(int left, int top, const CCA_Dib& mask) {
  return CCA_Rect(left, top, left + mask.GetWidth(), top + mask.GetHeight());
}

// The part of mask (placed at maskBox) under rect, as a new bitmap.
CCA_Dib* CropMask(const CCA_Dib& mask, const CCA_Rect& maskBox, const CCA_Rect& rect) {
  CCA_Rect local = rect;
  local.Offset(-maskBox.left, -maskBox.top);
  return mask.Clone(&local);
}

bool IsMask8(const CCA_Dib* mask) {
  return mask && mask->GetFormat() == CA_DIB_MASK8 && mask->GetWidth() > 0 && mask->GetHeight() > 0;
}

}  // namespace

bool CCA_ClipRgn::IntersectRect(const CCA_Rect& rect) {
  if (m_kind == kRect) {
    m_box.Intersect(rect);
    return true;
  }
  if (m_box == rect) return true;
  return CropTo(rect, *m_mask, m_box);
}

bool CCA_ClipRgn::CropTo(const CCA_Rect& area, const CCA_Dib& mask, const CCA_Rect& maskBox) {
  CCA_Rect box = m_box;
  if (!box.Intersect(area)) {
    SetRect(box);
    return true;
  }
  CCA_Dib* cropped = CropMask(mask, maskBox, box);
  if (!cropped) return false;
  SetMask(box, cropped);
  return true;
}

bool CCA_ClipRgn::IntersectMask(int left, int top, const CCA_Dib* mask) {
  if (!IsMask8(mask)) return false;
  const CCA_Rect m = MaskRect(left, top, *mask);
  if (m_kind == kRect) {
    if (m_box == m) {
      CCA_Dib* copy = mask->Clone();
      if (!copy) return false;
      SetMask(m, copy);
      return true;
    }
    return CropTo(m, *mask, m);
  }
  CCA_Rect box = m_box;
  if (!box.Intersect(m)) {
    SetRect(box);
    return true;
  }
  CCA_Dib* product = NewMask(box);
  if (!product) return false;
  for (int y = box.top; y < box.bottom; ++y) {
    const uint8_t* a = m_mask->GetScanline(y - m_box.top) + (box.left - m_box.left);
    const uint8_t* b = mask->GetScanline(y - m.top) + (box.left - m.left);
    uint8_t* out = product->GetScanline(y - box.top);
    for (int x = 0; x < box.Width(); ++x) out[x] = static_cast<uint8_t>(a[x] * b[x] / 255);
  }
  SetMask(box, product);
  return true;
}

bool CCA_ClipRgn::IntersectRgn(const CCA_ClipRgn& other) {
  if (other.m_kind == kMask && other.m_mask) return IntersectMask(other.m_box.left, other.m_box.top, other.m_mask);
  return IntersectRect(other.m_box);
}

bool CCA_ClipRgn::UnionRect(const CCA_Rect& rect) {
  if (rect.IsEmpty()) return true;  // adds nothing
  CCA_Rect t = m_box;
  t.Intersect(rect);
  if (t == m_box) {
    SetRect(rect);
    return true;
  }
  if (m_kind == kRect) {
    if (t == rect) return true;
    CCA_Rect u;
    u.Union(m_box, rect);
    CCA_Dib* mask = NewMask(u);
    if (!mask) return false;
    FillArea(mask, u, m_box);
    FillArea(mask, u, rect);
    SetMask(u, mask);
    return true;
  }
  if (t == rect) {
    FillArea(m_mask, m_box, rect);
    return true;
  }
  CCA_Rect u;
  u.Union(m_box, rect);
  CCA_Dib* mask = NewMask(u);
  if (!mask) return false;
  PutMask(mask, u, *m_mask, m_box, false);
  FillArea(mask, u, rect);
  SetMask(u, mask);
  return true;
}

bool CCA_ClipRgn::UnionMask(int left, int top, const CCA_Dib* mask) {
  if (!IsMask8(mask)) return false;
  const CCA_Rect m = MaskRect(left, top, *mask);
  if (m_kind == kRect) {
    CCA_Rect t = m_box;
    t.Intersect(m);
    if (t == m_box) {
      CCA_Dib* copy = mask->Clone();
      if (!copy) return false;
      FillArea(copy, m, m_box);
      SetMask(m, copy);
      return true;
    }
    if (t == m) return true;
    CCA_Rect u;
    u.Union(m_box, m);
    CCA_Dib* merged = NewMask(u);
    if (!merged) return false;
    PutMask(merged, u, *mask, m, false);
    FillArea(merged, u, m_box);
    SetMask(u, merged);
    return true;
  }
  if (m_box == m) {
    PutMask(m_mask, m_box, *mask, m, true);
    return true;
  }
  CCA_Rect u;
  u.Union(m_box, m);
  CCA_Dib* merged = NewMask(u);
  if (!merged) return false;
  PutMask(merged, u, *m_mask, m_box, false);
  PutMask(merged, u, *mask, m, true);
  SetMask(u, merged);
  return true;
}

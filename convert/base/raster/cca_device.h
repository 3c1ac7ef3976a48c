// The drawing surface OFD pages are rendered on: one CCA_Dib in device
// pixels, a clip region and a stack of saved clip regions, fills and
// strokes of outlines, rectangles, pixels, lines, bitmaps (placed,
// stretched, transformed, with blend codes), single-colour masks and text.
// Colours are ARGB words; an alpha of 0 draws nothing. The device keeps no
// drawing state beyond the clip.
//
// Operations return 1 when done (also when there is nothing to draw) and
// 0 for the failures named at each.
#pragma once

#include <cstdint>

#include "base/cca_array_template.h"
#include "base/cca_object.h"
#include "base/cca_rect.h"
#include "base/cca_rect_f.h"
#include "base/raster/cca_glyph_pos.h"

class CCA_ClipRgn;
class CCA_Dib;
class CCA_GraphState;
class CCA_Matrix;
class CCA_Path;
class ICA_Font;

// The arguments of CCA_Device::DrawGlyphPaths as one record.
struct CCA_GlyphPathRun {
  int count = 0;
  const CCA_GlyphPos* glyphs = nullptr;
  ICA_Font* font = nullptr;
  float fontSize = 0;  // not used: the glyph matrices carry the size
  const CCA_Matrix* matrix = nullptr;
  int weight = 0;  // synthetic emboldening, passed to the font
  int italic = 0;  // synthetic slant, passed to the font
  const CCA_GraphState* graphState = nullptr;
  uint32_t fillArgb = 0;
  uint32_t strokeArgb = 0;
  int evenOdd = 0;
};

class CCA_Device : public CCA_Object {
 public:
  CCA_Device();
  ~CCA_Device() override;
  CCA_Device(const CCA_Device&) = delete;
  CCA_Device& operator=(const CCA_Device&) = delete;

  // An owned bitmap of that size and format and a whole-bitmap clip; 0
  // when the bitmap cannot be made or the device already has one.
  virtual int Create(int width, int height, int format);
  // Draws on the caller's bitmap (never freed by the device); 0 for null
  // or when the device already has a bitmap.
  virtual int Attach(CCA_Dib* bitmap);
  virtual int GetWidth() const;
  virtual int GetHeight() const;
  virtual int GetBpp() const;
  virtual CCA_Dib* GetBitmap() const;

  // Pushes a copy of the clip; RestoreState pops it back (nothing when
  // the stack is empty).
  virtual int SaveState();
  virtual int RestoreState();
  // Creates the given bitmap with that size and the device's format.
  virtual int CreateCompatibleBitmap(CCA_Dib* bitmap, int width, int height);

  virtual int GetClipBox(CCA_Rect* box) const;
  // Floor of left and top, ceiling of right and bottom.
  virtual int IntersectClipRect(const CCA_RectF& rect);
  virtual int ClipPath(const CCA_Path* path, const CCA_Matrix* matrix, int evenOdd);
  virtual int ClipPathStroke(const CCA_Path* path, const CCA_Matrix* matrix, const CCA_GraphState* state);
  virtual int ClipText(int count, const CCA_GlyphPos* glyphs, ICA_Font* font, float fontSize,
                       const CCA_Matrix* matrix, int weight, int italic);
  virtual int IntersectClipRgn(const CCA_ClipRgn* region);

  // Fills (fill alpha not 0) and then strokes (state given, stroke alpha
  // not 0). The blend code is not used. Box outlines get whole-pixel
  // edges unless noSnap is set.
  virtual int DrawPath(const CCA_Path* path, const CCA_Matrix* matrix, const CCA_GraphState* state, uint32_t fillArgb,
                       uint32_t strokeArgb, int evenOdd, int blend, int noSnap);
  virtual int SetPixel(int x, int y, uint32_t argb);
  virtual int FillRect(const CCA_Rect& rect, uint32_t argb);
  // A one-pixel line.
  virtual int DrawLine(float x1, float y1, float x2, float y2, uint32_t argb);

  // Copies device pixels at (left, top), the destination's size, into it.
  virtual int GetDIBits(CCA_Dib* dest, int left, int top);
  virtual int SetDIBits(const CCA_Dib* source, int left, int top, int blend);
  virtual int StretchDIBits(const CCA_Dib* source, const CCA_Rect& dest, int blend);
  virtual int SetBitMask(const CCA_Dib* mask, uint32_t argb, int left, int top);
  virtual int StretchBitMask(const CCA_Dib* mask, uint32_t argb, const CCA_Rect& dest);
  // The matrix maps the source's pixel rectangle into device space.
  virtual int TransformDIBits(const CCA_Dib* source, const CCA_Matrix* matrix, int blend);
  virtual int TransformBitMask(const CCA_Dib* mask, uint32_t argb, const CCA_Matrix* matrix);

  // Glyph outlines (em units) placed by each record's origin and 2x2
  // matrix, scaled by the font size, drawn under the device matrix.
  virtual int DrawText(int count, const CCA_GlyphPos* glyphs, ICA_Font* font, float fontSize,
                       const CCA_Matrix* matrix, int weight, int italic, const CCA_GraphState* state,
                       uint32_t fillArgb, uint32_t strokeArgb, int evenOdd);
  virtual int DrawGlyphPaths(const CCA_GlyphPathRun& run);
  // One line of UTF-16 text (count -1: up to the terminating 0) filled in
  // one colour; 0 for null text or font or an empty string.
  virtual int DrawString(const char16_t* text, int count, ICA_Font* font, float fontSize, const CCA_Matrix* matrix,
                         uint32_t argb);

  // The current clip region (null before Create or Attach).
  const CCA_ClipRgn* GetClipRgn() const { return m_clip; }

 private:
  // Makes the whole-bitmap clip when the device has none; false without
  // a bitmap.
  bool EnsureClip();
  CCA_Rect BitmapRect() const;
  // Intersects the clip with the coverage of what the rasteriser holds.
  template <class Rasterizer>
  void IntersectCoverage(Rasterizer& ras);
  // Draws a 32-bit source with a blend code onto rect (already cut),
  // reading the source from its offset to (left, top).
  int BlendBitmap(const CCA_Dib& source, const CCA_Rect& rect, int left, int top, int blend);
  // A colour bitmap of the mask's size, the colour wherever the mask is
  // not 0; null when memory runs out.
  CCA_Dib* ColourFromMask(const CCA_Dib& mask, uint32_t argb) const;
  int CompositeAt(const CCA_Dib& source, int left, int top);

  CCA_Dib* m_bitmap = nullptr;
  bool m_attached = false;
  CCA_ClipRgn* m_clip = nullptr;
  CCA_ArrayTemplate<CCA_ClipRgn*> m_saved;
};

// Pattern fills and the four shadings a colour may carry.
#pragma once

#include "base/cca_array_template.h"
#include "base/cca_matrix.h"
#include "base/cca_object.h"
#include "base/cca_point_f.h"

class COFD_Color;
class COFD_ColorSpace;
class COFD_PageBlock;
class COFD_ResourceContainer;
class ICA_XMLNode;

// A tiled fill: cell size, steps, matrix and the cell's content. Copying by constructor or
// assignment is deleted because two patterns would then own one content block; CopyFrom and Clone
// duplicate it instead.
class COFD_Pattern : public CCA_Object {
 public:
  COFD_Pattern() = default;
  ~COFD_Pattern() override;
  COFD_Pattern(const COFD_Pattern&) = delete;
  COFD_Pattern& operator=(const COFD_Pattern&) = delete;

  void Load(COFD_ResourceContainer* owner, ICA_XMLNode* element);
  void SetCellContent(COFD_PageBlock* block);
  // The pattern keeps ownership; the pointer is valid until the content is replaced or the pattern
  // destroyed.
  COFD_PageBlock* GetCellContent() const { return m_cellContent; }
  void CopyFrom(const COFD_Pattern& other);
  COFD_Pattern* Clone() const;

  float m_Width = 0;
  float m_Height = 0;
  // Holds -1 only until Load, which stores the XStep attribute or, without one, the width.
  float m_XStep = -1;
  float m_YStep = -1;
  int m_ReflectMethod = 0;  // 0 Normal, 1 Column, 2 Row, 3 RowAndColumn
  int m_RelativeTo = 0;     // 0 Object, 1 Page
  CCA_Matrix m_CTM;

 private:
  // Owned, and released through COFD_PageObject::Release instead of a plain delete.
  COFD_PageBlock* m_cellContent = nullptr;
};

// Has no destructor, so copies made by the array share the colour pointer. The shading that holds
// the segment deletes it.
struct COFD_ShadingSegment {
  float position = 0;
  COFD_Color* color = nullptr;
};

// One vertex with its colour, owned by the COFD_GouraudBase that holds it in the same way as a
// segment's.
struct COFD_ShadingPoint {
  float x = 0;
  float y = 0;
  int edgeFlag = 0;
  COFD_Color* color = nullptr;
};

// Shared part of the four kinds. The protected constructor lets only derived classes set the kind.
class COFD_Shading : public CCA_Object {
 public:
  enum { kAxial = 0, kRadial = 1, kGouraud = 2, kLaGouraud = 3 };
  ~COFD_Shading() override;
  COFD_Shading(const COFD_Shading&) = delete;
  COFD_Shading& operator=(const COFD_Shading&) = delete;

  // Derived kinds return a new object the caller owns; a kind without an override gives null.
  virtual COFD_Shading* Clone() const { return nullptr; }
  virtual void Load(COFD_ResourceContainer* owner, ICA_XMLNode* element);
  void SetSegment(int index, float position, COFD_Color* color);
  void CopyFrom(const COFD_Shading& other);

  int GetKind() const { return m_kind; }
  int GetSegmentCount() const { return m_segments.GetSize(); }
  // No range check: index must lie between 0 and GetSegmentCount() - 1.
  const COFD_ShadingSegment& GetSegment(int index) const { return m_segments[index]; }
  // Affects only segments loaded afterwards, since Load hands the space to each colour as it reads
  // it.
  void SetColorSpace(COFD_ColorSpace* space) { m_colorSpace = space; }

  int m_MapType = 0;  // 0 Direct, 1 Repeat, 2 Reflect
  // Stays -1 when the MapUnit attribute is missing.
  float m_MapUnit = -1;
  int m_Extend = 0;
  CCA_PointF m_StartPoint;
  CCA_PointF m_EndPoint;

 protected:
  explicit COFD_Shading(int kind) : m_kind(kind) {}
  int m_kind;
  CCA_ArrayTemplate<COFD_ShadingSegment> m_segments;
  // Borrowed: the destructor leaves it alone, so it must outlive any Load that uses it.
  COFD_ColorSpace* m_colorSpace = nullptr;
};

// Adds no data of its own, so the inherited Load is enough.
class COFD_AxialShading : public COFD_Shading {
 public:
  COFD_AxialShading() : COFD_Shading(kAxial) {}
  COFD_Shading* Clone() const override;
};

// Adds an ellipse's shape and two radii, each 0 when its attribute is missing.
class COFD_RadialShading : public COFD_Shading {
 public:
  COFD_RadialShading() : COFD_Shading(kRadial) {}
  void Load(COFD_ResourceContainer* owner, ICA_XMLNode* element) override;
  COFD_Shading* Clone() const override;

  float m_Eccentricity = 0;
  float m_Angle = 0;
  float m_StartRadius = 0;
  float m_EndRadius = 0;
};

// Base of the two Gouraud kinds: points and a back colour.
class COFD_GouraudBase : public COFD_Shading {
 public:
  ~COFD_GouraudBase() override;
  int GetPointCount() const { return m_points.GetSize(); }
  const COFD_ShadingPoint& GetPoint(int index) const { return m_points[index]; }
  void AddPoint(float x, float y, int edgeFlag, COFD_Color* color);
  COFD_Color* GetBackColor() const { return m_backColor; }
  void SetBackColor(COFD_Color* color);

  // Read from the same Extend attribute as the inherited m_Extend, but kept separately.
  int m_GouraudExtend = 0;

 protected:
  explicit COFD_GouraudBase(int kind) : COFD_Shading(kind) {}
  void LoadPoints(COFD_ResourceContainer* owner, ICA_XMLNode* element);
  void CopyPoints(const COFD_GouraudBase& other);
  CCA_ArrayTemplate<COFD_ShadingPoint> m_points;
  // Owned and optional; null when no BackColor was read or set.
  COFD_Color* m_backColor = nullptr;
};

class COFD_GouraudShd : public COFD_GouraudBase {
 public:
  COFD_GouraudShd() : COFD_GouraudBase(kGouraud) {}
  void Load(COFD_ResourceContainer* owner, ICA_XMLNode* element) override;
  COFD_Shading* Clone() const override;
};

class COFD_LaGouraudShd : public COFD_GouraudBase {
 public:
  COFD_LaGouraudShd() : COFD_GouraudBase(kLaGouraud) {}
  void Load(COFD_ResourceContainer* owner, ICA_XMLNode* element) override;
  COFD_Shading* Clone() const override;

  // Stays 0 when the attribute is missing, so code dividing the points into rows has to test it
  // first.
  int m_VerticesPerRow = 0;
};

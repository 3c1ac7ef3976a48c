// Line attributes handed to the stroking operations of the render device:
// width, cap (0 butt, 1 round, 2 square), join (0 miter, 1 round,
// 2 bevel), miter limit, and the dash pattern with its offset.
#pragma once

#include "base/cca_array_template.h"

class CCA_GraphState {
 public:
  CCA_GraphState() = default;
  CCA_GraphState(const CCA_GraphState& other) = default;
  CCA_GraphState& operator=(const CCA_GraphState& other) = default;

  float m_LineWidth = 0.353f;
  int m_LineCap = 0;
  int m_LineJoin = 0;
  float m_MiterLimit = 3.528f;
  float m_DashOffset = 0;
  CCA_ArrayTemplate<float> m_DashArray;
};

#include "base/raster/ca_stroke.h"

#include <agg_conv_dash.h>
#include <agg_conv_stroke.h>
#include <agg_path_length.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/cca_matrix.h"
#include "base/raster/ca_outline.h"
#include "base/raster/cca_graph_state.h"

namespace {

// Widest stroke in device pixels: wider ones cover any bitmap anyway, and
// the stroker's round joins need a finite step.
constexpr double kMaxDeviceWidth = 1e5;
// Most vertices one stroke may hand to the rasteriser. Real outlines stay
// far below; absurd ones (huge widths with round joins on long flattened
// curves) are cut here instead of running for minutes.
constexpr unsigned kMaxStrokeVertices = 1u << 21;
// More dashes than this along one outline stroke solid: a pattern that
// fine is a grey line at any resolution, and it keeps the dash generator
// from running for ever.
constexpr double kMaxDashes = 1e6;

// Hands the stroker's vertices to the rasteriser, mapped by the matrix
// when one is given. Stops after kMaxStrokeVertices and drops vertices
// that are not finite (a matrix or the stroker's joins can overflow on
// degenerate input), which would otherwise reach the integer grid.
template <class Source>
class DeviceVertices {
 public:
  DeviceVertices(Source& source, const CCA_Matrix* matrix) : m_source(source), m_matrix(matrix) {}
  void rewind(unsigned id) {
    m_count = 0;
    m_source.rewind(id);
  }
  unsigned vertex(double* x, double* y) {
    for (;;) {
      if (++m_count > kMaxStrokeVertices) return agg::path_cmd_stop;
      const unsigned cmd = m_source.vertex(x, y);
      if (!agg::is_vertex(cmd)) return cmd;
      if (m_matrix) m_matrix->TransformPoint(*x, *y);
      if (std::isfinite(*x) && std::isfinite(*y)) return cmd;
    }
  }

 private:
  Source& m_source;
  const CCA_Matrix* m_matrix;
  unsigned m_count = 0;
};

template <class Source>
void Stroke(Source& source, const CCA_Matrix* matrix, const CCA_GraphState& state, double width, double scale,
            CA_Rasterizer& ras) {
  agg::conv_stroke<Source> stroke(source);
  switch (state.m_LineCap) {
    case 1:
      stroke.line_cap(agg::round_cap);
      break;
    case 2:
      stroke.line_cap(agg::square_cap);
      break;
    default:
      stroke.line_cap(agg::butt_cap);
      break;
  }
  switch (state.m_LineJoin) {
    case 1:
      stroke.line_join(agg::round_join);
      break;
    case 2:
      stroke.line_join(agg::bevel_join);
      break;
    default:
      stroke.line_join(agg::miter_join_revert);
      break;
  }
  stroke.width(width);
  const double miter = state.m_MiterLimit;
  if (std::isfinite(miter)) stroke.miter_limit(miter);
  stroke.approximation_scale(scale);
  DeviceVertices<agg::conv_stroke<Source>> mapped(stroke, matrix);
  ras.add_path(mapped);
}

}  // namespace

void CA_AddStroke(agg::path_storage& outline, const CCA_Matrix* matrix, const CCA_GraphState& state,
                  CA_Rasterizer& ras) {
  const double scale = CA_ApproxScale(matrix);
  double width = state.m_LineWidth;
  const double unit = 1.0 / scale;
  if (!(width > unit)) width = unit;  // also catches NaN
  width = std::min(width, kMaxDeviceWidth * unit);

  // Dash pattern: pairs of (dash, gap); an odd last entry gaps by itself.
  const int n = state.m_DashArray.GetSize();
  std::vector<std::pair<double, double>> dashes;
  double total = 0;
  for (int i = 0; 2 * i < n; ++i) {
    double on = state.m_DashArray[2 * i];
    double off = 2 * i + 1 == n ? on : state.m_DashArray[2 * i + 1];
    on = std::isfinite(on) ? std::max(0.0, on) : 0;
    off = std::isfinite(off) ? std::max(0.0, off) : 0;
    dashes.emplace_back(on, off);
    total += on + off;
  }
  bool dashed = !dashes.empty() && total > 0 && std::isfinite(total);
  if (dashed) {
    const double length = agg::path_length(outline);
    dashed = !(length / total > kMaxDashes);
  }
  if (!dashed) {
    Stroke(outline, matrix, state, width, scale, ras);
    return;
  }
  agg::conv_dash<agg::path_storage> dash(outline);
  for (const auto& d : dashes) dash.add_dash(d.first, d.second);
  double start = std::isfinite(state.m_DashOffset) ? std::fmod(double(state.m_DashOffset), total) : 0;
  if (start < 0) start += total;
  dash.dash_start(start);
  Stroke(dash, matrix, state, width, scale, ras);
}

void CA_AddPathStroke(const CCA_Path& path, const CCA_Matrix* matrix, const CCA_GraphState& state,
                      CA_Rasterizer& ras) {
  agg::path_storage outline;
  CA_AppendOutline(path, nullptr, CA_ApproxScale(matrix), outline);
  CA_AddStroke(outline, matrix, state, ras);
}

void CA_AddPathFill(const CCA_Path& path, const CCA_Matrix* matrix, bool evenOdd, bool closeLast,
                    CA_Rasterizer& ras) {
  agg::path_storage outline;
  CA_AppendOutline(path, matrix, CA_ApproxScale(matrix), outline);
  if (closeLast) outline.close_polygon();
  ras.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
  ras.add_path(outline);
}

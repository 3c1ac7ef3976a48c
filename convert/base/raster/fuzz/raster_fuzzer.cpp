// Feeds the rasteriser random paths, matrices and graph states: the bytes
// become path points of every segment kind (non-finite and huge values
// included), a matrix, line attributes with dashes, and a sequence of
// device and clip region operations on a small bitmap.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/cca_clip_rgn.h"
#include "base/cca_context.h"
#include "base/cca_dib.h"
#include "base/cca_matrix.h"
#include "base/cca_path.h"
#include "base/font/cca_table_font_catalog.h"
#include "base/raster/cca_device.h"
#include "base/raster/cca_graph_state.h"

namespace {

// Hands out the fuzz data byte by byte. Once the data runs out each read gives 0 instead of
// failing, so a builder can stop in the middle of a path or matrix and still finish with defined
// values.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  bool Empty() const { return m_pos >= m_size; }
  uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
  // Mostly ordinary coordinates, sometimes extremes and non-numbers.
  float Number() {
    const uint8_t kind = Byte();
    // Two bytes give a value from -64 to just under 192 in steps of 1/256, which covers the small
    // bitmap and a margin around it: bytes 100 and 128 give 36.5.
    if (kind < 200) return (int(Byte()) - 64) + Byte() / 256.0f;
    if (kind < 240) {
      float f;
      // The four bytes are taken as a raw float, so any bit pattern can turn up, including
      // denormals and NaNs.
      uint8_t raw[4] = {Byte(), Byte(), Byte(), Byte()};
      std::memcpy(&f, raw, 4);
      return f;
    }
    static const float kSpecial[] = {NAN, INFINITY, -INFINITY, 1e30f, -1e30f, 3.4e38f, 1e-30f, 0.0f};
    // Kinds 240 to 255 arrive here, sixteen values over eight entries, so each special is picked
    // by two of them: 240 and 248 both give NAN.
    return kSpecial[kind % 8];
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

void BuildPath(Input& in, CCA_Path& path) {
  // At most 23 segments, and no opening MoveTo is forced, so a path may be empty or begin with a
  // line or curve.
  const int segments = in.Byte() % 24;
  for (int i = 0; i < segments; ++i) {
    switch (in.Byte() % 8) {
      case 0:
        path.MoveTo(in.Number(), in.Number());
        break;
      case 1:
        path.StartFigure(in.Number(), in.Number());
        break;
      case 2:
        path.LineTo(in.Number(), in.Number());
        break;
      case 3:
        path.QuadTo(in.Number(), in.Number(), in.Number(), in.Number());
        break;
      case 4:
        path.CubicTo(in.Number(), in.Number(), in.Number(), in.Number(), in.Number(), in.Number());
        break;
      case 5:
        path.ArcTo(in.Number(), in.Number(), in.Number(), in.Byte() % 3, in.Byte() % 3, in.Number(), in.Number());
        break;
      case 6:
        path.ClosePath();
        break;
      default: {  // a stray point of any flags
        const int n = path.GetPointCount();
        // The point array is grown first so that index n exists when SetPoint fills it. The flags
        // can be any 16-bit value, including combinations the path methods do not produce
        // themselves.
        path.SetPointCount(n + 1);
        path.SetPoint(n, in.Number(), in.Number(), in.Byte() << 8 | in.Byte());
        break;
      }
    }
  }
}

void BuildState(Input& in, CCA_GraphState& state) {
  state.m_LineWidth = in.Number();
  // The remainder also yields 3, one past the documented caps and joins, so the handling of
  // unknown values is exercised too.
  state.m_LineCap = in.Byte() % 4;
  state.m_LineJoin = in.Byte() % 4;
  state.m_MiterLimit = in.Number();
  state.m_DashOffset = in.Number();
  const int dashes = in.Byte() % 6;
  for (int i = 0; i < dashes; ++i) state.m_DashArray.Add(in.Number());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Longer inputs are turned away to bound the time one run can take.
  if (size > 4096) return 0;
  // No text is drawn: an empty font table spares reading the installed fonts.
  CCA_Context::Create(new CCA_TableFontCatalog());
  {
    Input in(data, size);
    static const int kFormats[] = {CA_DIB_RGB, CA_DIB_RGB32, CA_DIB_ARGB};
    CCA_Device device;
    device.Create(48, 40, kFormats[in.Byte() % 3]);
    // The region outlives the loop passes: cases 3 and 4 add to it and case 5 clips the device
    // with whatever has gathered so far.
    CCA_ClipRgn region{CCA_Rect()};
    // Each pass reads at least the segment count byte, so the loop ends for every input.
    while (!in.Empty()) {
      CCA_Path path;
      BuildPath(in, path);
      CCA_Matrix matrix(in.Number(), in.Number(), in.Number(), in.Number(), in.Number(), in.Number());
      const CCA_Matrix* m = in.Byte() & 1 ? &matrix : nullptr;
      CCA_GraphState state;
      BuildState(in, state);
      // The byte flips the alpha: 0 leaves the colour opaque and 0xFF makes it fully transparent,
      // which reaches the paths that skip drawing. Exhausted input therefore draws opaque.
      const uint32_t fill = 0xFF00FF00u ^ (uint32_t(in.Byte()) << 24);
      const uint32_t stroke = 0xFFFF0000u ^ (uint32_t(in.Byte()) << 24);
      const int evenOdd = in.Byte() & 1;
      const CCA_RectF limit(in.Number(), in.Number(), in.Number(), in.Number());
      switch (in.Byte() % 8) {
        case 0:
          device.DrawPath(&path, m, &state, fill, stroke, evenOdd, 0, in.Byte() & 1);
          break;
        case 1:
          // Clips only ever shrink, so each clipping case saves and restores around itself.
          // Otherwise a few passes would leave an empty clip and later drawing would test nothing.
          device.SaveState();
          device.ClipPath(&path, m, evenOdd);
          device.DrawPath(&path, m, nullptr, fill, 0, evenOdd, 0, 0);
          device.RestoreState();
          break;
        case 2:
          device.SaveState();
          device.ClipPathStroke(&path, m, &state);
          device.FillRect(CCA_Rect(0, 0, 48, 40), fill);
          device.RestoreState();
          break;
        case 3:
          region.UnionPath(&path, m, in.Byte() & 1 ? &limit : nullptr, evenOdd);
          break;
        case 4:
          region.UnionPathStroke(&path, m, &state, in.Byte() & 1 ? &limit : nullptr);
          break;
        case 5:
          device.SaveState();
          device.IntersectClipRgn(&region);
          device.DrawPath(&path, m, &state, fill, stroke, evenOdd, 0, 0);
          device.RestoreState();
          break;
        case 6:
          device.DrawLine(in.Number(), in.Number(), in.Number(), in.Number(), stroke);
          break;
        default:
          // The remaining selector calls the path's own geometry methods without drawing; IsRect
          // is given a null result pointer on purpose to cover that form of the call.
          path.Transform(m);
          path.GetBoundingBox();
          path.IsRect(m, nullptr);
          path.IsBoxOutline();
          break;
      }
    }
  }
  // The inner block has ended by now, so the device, region and paths are destroyed before the
  // context is.
  CCA_Context::Destroy();
  return 0;
}

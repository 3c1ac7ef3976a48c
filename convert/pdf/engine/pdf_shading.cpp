// Shading facets over poppler's parsed axial and radial shadings.
#include "pdf/engine/pdf_shading.h"

#include <Function.h>

#include <algorithm>

#include "pdf/engine/pdf_page_internal.h"

namespace pdf_engine {

namespace {

// Reads axial and radial shadings out of poppler's objects and turns a parameter t into a colour.
// Univariate guards both description and evaluation: it gives null for types other than 2 and 3,
// because its cast is unchecked. A caller takes the geometry from DescribeShading, passes a t to
// EvaluateShading and hands the components it gets to ShadingRgb. PatternShading supplies a
// Shading for the same path when the paint is a shading pattern.
const GfxUnivariateShading* Univariate(const Shading& shading) {
  const int type = shading.type();
  if (type != 2 && type != 3) return nullptr;
  return static_cast<const GfxUnivariateShading*>(shading.impl().shading.get());
}

void DescribeFunction(const Function& function, ShadingFunction* out) {
  out->type = function.getType();
  out->domain0 = function.getDomainMin(0);
  out->domain1 = function.getDomainMax(0);
  // Other function types keep stitched at 0 and bounds empty; the cast below is valid for type 3
  // alone.
  if (out->type != 3) return;
  const auto& stitching = static_cast<const StitchingFunction&>(function);
  out->stitched = stitching.getNumFuncs();
  // poppler keeps k + 1 bounds: the domain's ends around the inner ones.
  const double* bounds = stitching.getBounds();
  // With three functions over 0..1 the array is {0, b1, b2, 1}; i takes 1 and 2, so just b1 and b2
  // are copied.
  for (int i = 1; i < out->stitched; ++i) out->bounds.push_back(bounds[i]);
}

}  // namespace

bool DescribeShading(const Shading& shading, ShadingGeometry* out) {
  const GfxUnivariateShading* uni = Univariate(shading);
  if (!uni || !out) return false;
  *out = ShadingGeometry();
  out->type = shading.type();
  GfxShading* base = shading.impl().shading.get();
  out->has_color_space = base->getColorSpace() != nullptr;
  if (out->type == 2) {
    double c[4];
    static_cast<const GfxAxialShading*>(uni)->getCoords(&c[0], &c[1], &c[2],
                                                        &c[3]);
    out->coords.assign(c, c + 4);
  } else {
    double c[6];
    static_cast<const GfxRadialShading*>(uni)->getCoords(
        &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
    out->coords.assign(c, c + 6);
  }
  out->extend0 = uni->getExtend0();
  out->extend1 = uni->getExtend1();
  out->function_count = uni->getNFuncs();
  if (out->function_count > 0 && uni->getFunc(0))
    DescribeFunction(*uni->getFunc(0), &out->function);
  return true;
}

// Appends without clearing, so one vector can gather the results of several t values; the count
// covers this call alone.
int EvaluateShading(const Shading& shading, double t,
                    std::vector<double>* outputs) {
  const GfxUnivariateShading* uni = Univariate(shading);
  if (!uni || !outputs) return 0;
  const size_t start = outputs->size();
  for (int i = 0; i < uni->getNFuncs(); ++i) {
    const Function* function = uni->getFunc(i);
    if (!function) continue;
    const int n = function->getOutputSize();
    // transform fills a fixed array, which a larger n would overrun, so such a function adds
    // nothing.
    if (n <= 0 || n > funcMaxOutputs) continue;
    double in[funcMaxInputs] = {t};
    double out[funcMaxOutputs] = {};
    function->transform(in, out);
    outputs->insert(outputs->end(), out, out + n);
  }
  return static_cast<int>(outputs->size() - start);
}

bool ShadingRgb(const Shading& shading, const std::vector<double>& outputs,
                double* r, double* g, double* b) {
  GfxColorSpace* space = shading.impl().shading->getColorSpace();
  if (!space) return false;
  // Zeroed because outputs may be shorter than the component count; components it doesn't reach
  // stay 0, and surplus outputs are ignored.
  GfxColor color{};
  const int n = std::min(space->getNComps(), static_cast<int>(gfxColorMaxComps));
  for (int i = 0; i < n && i < static_cast<int>(outputs.size()); ++i)
    color.c[i] = dblToCol(outputs[i]);
  GfxRGB rgb;
  space->getRGB(&color, &rgb);
  *r = std::clamp(colToDbl(rgb.r), 0.0, 1.0);
  *g = std::clamp(colToDbl(rgb.g), 0.0, 1.0);
  *b = std::clamp(colToDbl(rgb.b), 0.0, 1.0);
  return true;
}

std::shared_ptr<const Shading> PatternShading(const Pattern& pattern) {
  if (pattern.type() != 2) return nullptr;
  auto* shading_pattern =
      static_cast<GfxShadingPattern*>(pattern.impl().pattern.get());
  GfxShading* shading = shading_pattern->getShading();
  if (!shading) return nullptr;
  auto impl = std::make_unique<Shading::Impl>();
  // The new Impl owns its own copy, so the pattern keeps the shading it holds.
  impl->shading.reset(shading->copy());
  if (!impl->shading) return nullptr;
  impl->scope = pattern.impl().scope;
  return std::make_shared<const Shading>(std::move(impl));
}

}  // namespace pdf_engine

// The canvas's zoom levels, fit scale and view layout.
#include "imaging/canvas/canvas_geometry.h"

#include <cmath>

namespace mvcam {

// Exact comparison works because every level, and each result of doubling, halving or adding 1 to
// one, is held exactly by a float.
bool IsZoomLevel(float z) {
  for (float l : kZoomLevels)
    if (l == z) return true;
  return false;
}

// Strictly greater, so a level gives the one after it: 1 and 1.3 both give 2. From 8 on nothing is
// greater and the result wraps to 0.125. The search does not rely on the table's order.
float NextZoomLevel(float z) {
  float best = 0;
  bool found = false;
  for (float l : kZoomLevels) {
    if (l > z && (!found || l < best)) {
      best = l;
      found = true;
    }
  }
  return found ? best : kMinZoom;
}

float ZoomInStep(float z) {
  if (!IsZoomLevel(z)) return NextZoomLevel(z);
  return z >= 1 ? z + 1 : z * 2;
}

// For example 2.5 rises to 3 and then drops to 2, and 0.3 rises to 0.5 and then halves to 0.25.
float ZoomOutStep(float z) {
  if (!IsZoomLevel(z)) z = NextZoomLevel(z);
  z = z >= 2 ? z - 1 : z * 0.5f;
  return z < kMinZoom ? kMinZoom : z;
}

int RoundHalfAway(double v) { return static_cast<int>(v > 0 ? v + 0.5 : v - 0.5); }

float FitScale(int W, int H, const RECT& client) {
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  // Also keeps the divisions below from dividing by zero.
  if (cw < 1 || W <= 0 || H <= 0) return 1.0f;
  const float byHeight = static_cast<float>(ch) / static_cast<float>(H);
  const float byWidth = static_cast<float>(cw) / static_cast<float>(W);
  // The smaller ratio makes both sides fit: 800 x 600 in 400 x 400 gives 0.5 by width and 0.67 by
  // height, so 0.5.
  const float s = byHeight <= byWidth ? byHeight : byWidth;
  return s > 1.0f ? 1.0f : s;
}

// Moves the window before it cuts it, so its size is kept where the picture is large enough: at a
// zoomed width of 1000, -30..370 becomes 0..400 and 700..1100 becomes 600..1000. The zoomed size
// must be truncated as in LayoutView, or the two would disagree by a pixel.
void ClampViewWindow(RECT* v, int W, int H, float z) {
  const int sw = static_cast<int>(static_cast<float>(W) * z);
  if (v->left < 0) {
    v->right += -v->left;
    v->left = 0;
    if (v->right > sw) v->right = sw;
  } else if (v->right > sw) {
    v->left -= v->right - sw;
    v->right = sw;
    if (v->left < 0) v->left = 0;
  }
  const int sh = static_cast<int>(z * static_cast<float>(H));
  if (v->top < 0) {
    v->bottom += -v->top;
    v->top = 0;
    if (v->bottom > sh) v->bottom = sh;
  } else if (v->bottom > sh) {
    v->top -= v->bottom - sh;
    v->bottom = sh;
    if (v->top < 0) v->top = 0;
  }
}

ViewLayout LayoutView(int W, int H, float z, int ax, int ay, int px, int py, const RECT& c) {
  if (z < 0) z = 1.0f;
  if (px < 0 || px > W || py < 0 || py > H) {
    px = W / 2;
    py = H / 2;
  }
  if (ax < 0 || ax > c.right - c.left || ay < 0 || ay > c.bottom - c.top) {
    ax = (c.left + c.right) / 2;
    ay = (c.top + c.bottom) / 2;
  }
  const int sw = static_cast<int>(static_cast<float>(W) * z);
  const int sh = static_cast<int>(static_cast<float>(H) * z);
  const int vw = c.right - c.left, vh = c.bottom - c.top;
  ViewLayout out{};
  RECT& v = out.viewWindow;
  RECT& d = out.destination;
  // Everything is visible, so the anchors play no part and no clamping is needed.
  if (sw <= vw && sh <= vh) {
    v = RECT{0, 0, sw, sh};
    d.left = (c.right - sw + c.left) / 2;
    d.right = d.left + sw;
    d.top = (c.bottom - sh + c.top) / 2;
    d.bottom = d.top + sh;
    return out;
  }
  if (sw >= vw && sh >= vh) {
    d = c;
    // Puts the anchor in place: with px 500, z 2 and ax 100 the window starts at 900, so view
    // column 1000 appears 100 columns in.
    v.left = RoundHalfAway(px * z) - ax;
    v.right = v.left + (d.right - d.left);
    v.top = RoundHalfAway(py * z) - ay;
    v.bottom = v.top + (d.bottom - d.top);
  } else if (sw < vw) {  // and sh > vh
    // Across, the whole width shows and is centred; only the vertical position follows the anchor.
    v.left = 0;
    v.right = sw;
    d.left = (c.right - sw + c.left) / 2;
    d.right = d.left + sw;
    d.top = 0;
    d.bottom = c.bottom;
    v.top = RoundHalfAway(py * z) - ay;
    v.bottom = v.top + (d.bottom - d.top);
  } else {  // sw > vw and sh < vh
    v.top = 0;
    v.bottom = sh;
    d.left = 0;
    d.right = c.right;
    d.top = (c.bottom - sh + c.top) / 2;
    d.bottom = d.top + sh;
    v.left = RoundHalfAway(px * z) - ax;
    v.right = v.left + (d.right - d.left);
  }
  // An anchor near the picture's edge can push the window outside; the clamp then gives up the
  // anchor. The window is never larger than the zoomed picture here, so it is moved but not cut
  // and keeps the destination's size.
  ClampViewWindow(&v, W, H, z);
  return out;
}

}  // namespace mvcam

// The arithmetic of the preview canvas: zoom levels, the fit scale, the
// layout of the visible part of the zoomed picture in the window, and the
// rounding every canvas object shares.
//
// Three spaces: picture coordinates (pixels of the full picture), view
// coordinates (picture coordinates times the zoom, integers) and window
// coordinates (client pixels of the canvas). The view window is the part of
// the zoomed picture that is visible; the destination is where it is drawn
// in the client area.
#pragma once

#include <w32/types.h>

namespace mvcam {

// The eleven zoom levels; outside fit mode the zoom is always one of them.
constexpr float kZoomLevels[] = {0.125f, 0.25f, 0.5f, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr float kMinZoom = 0.125f;
constexpr float kMaxZoom = 8.0f;

bool IsZoomLevel(float z);
// The level nearest to `z` among those greater than it; 0.125 when none is.
float NextZoomLevel(float z);
// One step up: a zoom between levels rises to the next level, a level
// below 1 doubles and one from 1 on grows by 1.
float ZoomInStep(float z);
// One step down: a zoom between levels first rises to the next level; then
// a level from 2 on drops by 1 and one below 2 halves; never below 0.125.
float ZoomOutStep(float z);

// round(v): 0.5 added to a positive v, subtracted from 0 or a negative v,
// then truncated toward zero.
int RoundHalfAway(double v);

// The scale at which a W x H picture fits the client rectangle, never
// above 1 (the fit never enlarges); 1 for a client area under a pixel wide.
float FitScale(int W, int H, const RECT& client);

struct ViewLayout {
  RECT viewWindow;   // view coordinates
  RECT destination;  // window coordinates
};

// Keeps the view window inside the zoomed picture (a W x H picture at z).
void ClampViewWindow(RECT* view, int W, int H, float z);

// Lays out a W x H picture at zoom z in `client` so that picture point
// (px, py) stays under window point (ax, ay) wherever the zoomed picture is
// larger than the window; a smaller zoomed picture is centred. Anchors
// outside the picture or window are replaced by the centres; a negative
// zoom counts as 1.
ViewLayout LayoutView(int W, int H, float z, int ax, int ay, int px, int py, const RECT& client);

}  // namespace mvcam

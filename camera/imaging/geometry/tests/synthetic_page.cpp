/*
 * Draws photos of printed pages on a desk, with known corners, and supplies helpers that compare
 * found corners with them. RenderScene paints the desk, warps each page onto its quad, then
 * applies light, blur and noise to the whole frame. One random generator seeded from the scene
 * serves desk, pages and noise in that order, so a scene repeats exactly, and an extra draw early
 * on changes what follows. Quads list their corners around the outline, which RenderScene and
 * Inset rely on to find the sides.
 */
#include "synthetic_page.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mvcam_test {

namespace {

constexpr double kPi = 3.141592653589793;

// The layout scales with the page: a width of 700 gives margin 58, font scale 0.5 and a line step
// of 22 pixels. Without text no random numbers are drawn.
cv::Mat PrintedPage(cv::Size size, const Scene& scene, cv::RNG& rng) {
  cv::Mat page(size, CV_8UC3, scene.paper);
  if (!scene.text) return page;
  const int margin = std::max(8, size.width / 12);
  const double fontScale = std::max(0.3, size.width / 1400.0);
  const int lineStep = std::max(10, int(28 * fontScale * 1.6));
  static const char* kWords[] = {"counter", "service", "receipt", "name", "account",
                                 "2024",    "total",   "amount",  "signature", "copy"};
  cv::putText(page, "APPLICATION FORM", {margin, margin + 2 * lineStep},
              cv::FONT_HERSHEY_SIMPLEX, fontScale * 1.8, cv::Scalar(30, 30, 30),
              std::max(1, int(3 * fontScale)), cv::LINE_AA);
  for (int y = margin + 4 * lineStep; y < size.height - margin; y += lineStep) {
    int x = margin;
    while (x < size.width - margin) {
      const char* word = kWords[rng.uniform(0, 10)];
      int base = 0;
      const cv::Size ts = cv::getTextSize(word, cv::FONT_HERSHEY_SIMPLEX, fontScale, 1, &base);
      // A word that does not fit ends the row, though its random draw is already spent.
      if (x + ts.width > size.width - margin) break;
      cv::putText(page, word, {x, y}, cv::FONT_HERSHEY_SIMPLEX, fontScale,
                  cv::Scalar(40, 40, 40), 1, cv::LINE_AA);
      x += ts.width + ts.height;
    }
  }
  return page;
}

double SmoothStep(double t) {
  t = std::clamp(t, 0.0, 1.0);
  // The slope is zero at both ends, so a ramp joins the flat areas without a crease; 0.25 gives
  // 0.156.
  return t * t * (3 - 2 * t);
}

// The desk's own colour, as pale as deskFar in the pale band.
cv::Mat DeskColour(const Scene& scene) {
  cv::Mat desk(scene.frame, CV_8UC3, scene.desk);
  const cv::Vec3f& line = scene.paleLine;
  if (line[0] == 0 && line[1] == 0) return desk;
  const double soft = std::max(1.0f, scene.paleSoftness);
  for (int y = 0; y < desk.rows; ++y) {
    cv::Vec3b* row = desk.ptr<cv::Vec3b>(y);
    for (int x = 0; x < desk.cols; ++x) {
      // A distance in pixels when the line's first two coefficients form a unit vector; the next
      // value is the position in the line's own direction.
      const double d = line[0] * x + line[1] * y + line[2];
      const double along = -line[1] * x + line[0] * y;
      const double fade = std::max(soft, double(scene.paleFadeOut));
      // Four ramps multiplied make a band with soft ends: full strength for d from -paleInside to
      // paleOutside and along from paleFrom to paleTo, fading over soft, or over fade on the outer
      // side. With soft 10 and paleInside 0, d = -5 gives half strength.
      const double t = SmoothStep((d + scene.paleInside + soft) / soft) * SmoothStep((scene.paleOutside + fade - d) / fade) *
                       SmoothStep((along - scene.paleFrom + soft) / soft) * SmoothStep((scene.paleTo + soft - along) / soft);
      for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(scene.desk[c] * (1 - t) + scene.deskFar[c] * t);
    }
  }
  return desk;
}

cv::Mat Desk(const Scene& scene, cv::RNG& rng) {
  cv::Mat desk = DeskColour(scene);
  if (scene.deskPattern) {
    // A woven mat: checks of a few pixels, a little darker and lighter.
    for (int y = 0; y < desk.rows; ++y) {
      cv::Vec3b* row = desk.ptr<cv::Vec3b>(y);
      for (int x = 0; x < desk.cols; ++x) {
        const int d = ((x / 6 + y / 6) % 2 == 0) ? 10 : -10;
        for (int c = 0; c < 3; ++c) row[x][c] = cv::saturate_cast<uchar>(row[x][c] + d);
      }
    }
  }
  if (!scene.deskTexture) return desk;
  // Wood-like grain: slow bands along x with a little noise across.
  cv::Mat grain(scene.frame, CV_32F);
  const double phase = rng.uniform(0.0, 2 * kPi);
  for (int y = 0; y < grain.rows; ++y) {
    float* row = grain.ptr<float>(y);
    for (int x = 0; x < grain.cols; ++x) {
      const double wave = std::sin(y * 0.05 + 3 * std::sin(x * 0.004 + phase));
      row[x] = float(12 * wave);
    }
  }
  cv::Mat speckle(scene.frame, CV_32F);
  rng.fill(speckle, cv::RNG::NORMAL, 0, 6);
  // Sigma 1.5 in x and 8 in y stretches the speckle into short streaks down the columns.
  cv::GaussianBlur(speckle, speckle, cv::Size(0, 0), 1.5, 8);
  grain += speckle;
  cv::Mat out;
  desk.convertTo(out, CV_32FC3);
  std::vector<cv::Mat> ch;
  cv::split(out, ch);
  // The same grain goes into each channel, so it changes brightness and adds no colour noise.
  for (cv::Mat& c : ch) c += grain;
  cv::merge(ch, out);
  out.convertTo(desk, CV_8UC3);
  return desk;
}

cv::Mat LightMap(const Scene& scene) {
  cv::Mat light(scene.frame, CV_32F, cv::Scalar(1.0));
  if (scene.lightFalloff > 0) {
    const double diag = std::hypot(scene.frame.width, scene.frame.height);
    for (int y = 0; y < light.rows; ++y) {
      // Distance is measured from the top left pixel, so the factor drops from 1 there to about 1
      // - lightFalloff at the opposite corner.
      float* row = light.ptr<float>(y);
      for (int x = 0; x < light.cols; ++x)
        row[x] *= float(1.0 - scene.lightFalloff * std::hypot(x, y) / diag);
    }
  }
  const cv::Vec2f dir = scene.shadowTo - scene.shadowFrom;
  if (scene.shadowDepth > 0 && cv::norm(dir) > 0) {
    // Points on the right of the directed edge are in shadow.
    const cv::Vec2f n = cv::Vec2f(-dir[1], dir[0]) / float(cv::norm(dir));
    for (int y = 0; y < light.rows; ++y) {
      float* row = light.ptr<float>(y);
      for (int x = 0; x < light.cols; ++x) {
        const double side = (x - scene.shadowFrom[0]) * n[0] + (y - scene.shadowFrom[1]) * n[1];
        // A logistic edge: half the shadow on the line itself, about 12 % of it shadowSoftness / 2
        // before the line and 88 % as far behind.
        const double inShadow = 1.0 / (1.0 + std::exp(-side / (scene.shadowSoftness / 4)));
        row[x] *= float(1.0 - scene.shadowDepth * inShadow);
      }
    }
  }
  return light;
}

}  // namespace

Quad TurnedPage(cv::Point2f centre, cv::Size2f size, float angle) {
  // With y pointing down a positive angle turns clockwise on screen: at 90 degrees the offset (hw,
  // -hh) becomes (hh, hw).
  const double a = angle * kPi / 180;
  const float c = float(std::cos(a)), s = float(std::sin(a));
  const float hw = size.width / 2, hh = size.height / 2;
  const cv::Point2f offsets[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  Quad q;
  for (int i = 0; i < 4; ++i)
    q[i] = centre + cv::Point2f(offsets[i].x * c - offsets[i].y * s, offsets[i].x * s + offsets[i].y * c);
  return q;
}

cv::Mat RenderScene(const Scene& scene, const std::vector<Quad>& pages) {
  cv::RNG rng(scene.seed);
  cv::Mat frame = Desk(scene, rng);
  for (const Quad& quad : pages) {
    // The longer of two opposite sides sets the picture's size, so a keystoned page is drawn at
    // the resolution of its longer edge.
    const int w = int(std::max(cv::norm(quad[1] - quad[0]), cv::norm(quad[2] - quad[3])));
    const int h = int(std::max(cv::norm(quad[3] - quad[0]), cv::norm(quad[2] - quad[1])));
    const cv::Mat page = PrintedPage({w, h}, scene, rng);
    // Pixel i of the page covers [i - 0.5, i + 0.5], so the page's outer
    // boundary, where the coverage is one half, lands on the quad.
    const float hw = w - 0.5f, hh = h - 0.5f;
    const cv::Point2f src[4] = {{-0.5f, -0.5f}, {hw, -0.5f}, {hw, hh}, {-0.5f, hh}};
    const cv::Mat warp = cv::getPerspectiveTransform(src, quad.data());
    const cv::Mat cover(h, w, CV_32F, cv::Scalar(1.0));
    cv::Mat warped, alpha;
    // Paper is replicated beyond the page's border so that edge pixels blend paper with desk; a
    // constant border would mix black into them.
    cv::warpPerspective(page, warped, warp, scene.frame, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::warpPerspective(cover, alpha, warp, scene.frame, cv::INTER_LINEAR, cv::BORDER_CONSTANT, 0);
    for (int y = 0; y < frame.rows; ++y) {
      cv::Vec3b* out = frame.ptr<cv::Vec3b>(y);
      const cv::Vec3b* in = warped.ptr<cv::Vec3b>(y);
      const float* a = alpha.ptr<float>(y);
      for (int x = 0; x < frame.cols; ++x) {
        if (a[x] <= 0) continue;
        const float k = std::min(a[x], 1.0f);
        for (int c = 0; c < 3; ++c)
          out[x][c] = cv::saturate_cast<uchar>(in[x][c] * k + out[x][c] * (1 - k));
      }
    }
  }
  cv::Mat lit;
  frame.convertTo(lit, CV_32FC3);
  cv::Mat light = LightMap(scene);
  cv::Mat light3;
  cv::merge(std::vector<cv::Mat>{light, light, light}, light3);
  // Light is applied once the pages are laid down, so a shadow crosses desk and paper alike.
  lit = lit.mul(light3);
  if (scene.blur > 0) cv::GaussianBlur(lit, lit, cv::Size(0, 0), scene.blur);
  if (scene.noise > 0) {
    // Added after the blur, which would otherwise smooth the noise as well.
    cv::Mat noise(lit.size(), CV_32FC3);
    rng.fill(noise, cv::RNG::NORMAL, 0, scene.noise);
    lit += noise;
  }
  lit.convertTo(frame, CV_8UC3);
  return frame;
}

double CornerError(const Quad& expected, const Quad& found) {
  double worst = 0;
  // Each expected corner takes its nearest found corner and the worst of these distances counts,
  // so the order of the corners does not matter.
  for (const cv::Point2f& e : expected) {
    double best = std::numeric_limits<double>::max();
    for (const cv::Point2f& f : found) best = std::min(best, cv::norm(e - f));
    worst = std::max(worst, best);
  }
  return worst;
}

// The corners come in the order of points(), so index 0 need not be the top left as it is in an
// unturned TurnedPage.
Quad RectQuad(const cv::RotatedRect& rect) {
  Quad q;
  rect.points(q.data());
  return q;
}

Quad Inset(const Quad& quad, float inset) {
  // Move each side in along its normal, then cross neighbouring sides.
  cv::Point2f centroid = (quad[0] + quad[1] + quad[2] + quad[3]) * 0.25f;
  struct Line { cv::Point2f p, d; };
  Line lines[4];
  for (int i = 0; i < 4; ++i) {
    const cv::Point2f a = quad[i], b = quad[(i + 1) % 4];
    cv::Point2f d = b - a;
    cv::Point2f n(-d.y, d.x);
    n *= float(1.0 / cv::norm(n));
    // Pointing the normal at the centroid makes the result independent of the quad's winding; a
    // negative inset then moves the sides outwards.
    if ((centroid - a).dot(n) < 0) n = -n;
    lines[i] = {a + n * inset, d};
  }
  Quad out;
  for (int i = 0; i < 4; ++i) {
    // Corner i is where side i - 1 meets side i, so the sides must not be parallel. For a 10 x 10
    // square at the origin with inset 1, corner 0 has den 100 and t 0.9, which gives (1, 1).
    const Line& l1 = lines[(i + 3) % 4];
    const Line& l2 = lines[i];
    const float den = l1.d.x * l2.d.y - l1.d.y * l2.d.x;
    const cv::Point2f diff = l2.p - l1.p;
    const float t = (diff.x * l2.d.y - diff.y * l2.d.x) / den;
    out[i] = l1.p + l1.d * t;
  }
  return out;
}

}  // namespace mvcam_test

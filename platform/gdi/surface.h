// What a device context draws into: pixels of a w32::Image, owned by a
// bitmap object, borrowed from a caller's picture, or kept for a window.
#pragma once

#include "gdi/pixel_view.h"

#include <w32/imaging.h>

#include <memory>

namespace w32 {
namespace gdi {

class Surface {
 public:
  virtual ~Surface() = default;
  // The pixels now; an invalid view when there are none.
  virtual PixelView View() = 0;
};

// A view of a picture's pixels.
PixelView ViewOf(Image& image);

// Pixels in a picture that the surface owns (bitmaps made by this layer,
// window surfaces) or borrows (a caller's picture while its DC lives).
class ImageSurface : public Surface {
 public:
  explicit ImageSurface(std::shared_ptr<Image> owned) : owned_(std::move(owned)), image_(owned_.get()) {}
  explicit ImageSurface(Image* borrowed) : image_(borrowed) {}
  PixelView View() override { return image_ ? ViewOf(*image_) : PixelView{}; }
  Image* image() const { return image_; }

 private:
  std::shared_ptr<Image> owned_;
  Image* image_;
};

}  // namespace gdi
}  // namespace w32

/*
 * Glues images that a PDF holds as adjacent tiles back into larger pictures. OfferImage decodes an
 * image into a tile and adds it to the run, which is a list of strips that each grow in one
 * direction. NextMergedImage then turns each strip into a picture and tries to glue neighbouring
 * pictures together in an accumulator, which is a strip itself. It has to be called until it
 * returns null, as the last picture is handed out when the strips are used up and the run is then
 * cleared. Decoded bitmaps stay cached across runs.
 */
#include "pdf/pdf_tile_merger.h"

#include <cmath>
#include <cstdint>

using pdf_engine::Bitmap;
using pdf_engine::ClipRef;
using pdf_engine::Matrix;
using pdf_engine::PageObject;

namespace {

bool IsHorizontal(int code) { return code == kTileLeft || code == kTileRight; }

bool SameFill(const COFD_PdfImageTile& t1, const COFD_PdfImageTile& t2) {
  // Tiles without a fill colour match each other, but not one that has a colour.
  if (!t1.colorState && !t2.colorState) return true;
  if (!t1.colorState || !t2.colorState) return false;
  return t1.colorState->rgb == t2.colorState->rgb;
}

// A tile glued along a strip must have the strip's pixel size across it
// and its pixel density along it, or the glued picture would come out cut
// or stretched against the boxes it is drawn into.
bool SameScale(const COFD_PdfTileStrip& strip, const Bitmap& bitmap,
               const pdf_engine::Rect& box, int code) {
  // For tiles side by side, the size across is the height and the size along is the width; for
  // stacked tiles it is the other way round.
  const bool across = IsHorizontal(code);
  const int stripAcross = across ? strip.height : strip.width;
  const int tileAcross = across ? bitmap.height() : bitmap.width();
  if (stripAcross != tileAcross) return false;
  const double stripExtent = across ? strip.box.Width() : strip.box.Height();
  const int stripAlong = across ? strip.width : strip.height;
  const double tileExtent = across ? box.Width() : box.Height();
  const int tileAlong = across ? bitmap.width() : bitmap.height();
  // A strip with practically no extent has no density to compare, and dividing by it below must be
  // avoided.
  if (stripExtent <= kTileEpsilon) return true;
  // If the strip has 100 pixels on 50 points, a tile 25 points long should have 50 pixels; 49 to
  // 51 pass, which allows for rounding.
  const double expected = tileExtent * stripAlong / stripExtent;
  return std::fabs(expected - tileAlong) <= 1.0;
}

bool FitsInOneBitmap(const COFD_PdfTileStrip& strip, const Bitmap& bitmap,
                     int code) {
  // The sizes are widened to 64 bits so that the product cannot overflow before it is compared
  // with the limit.
  int64_t width = strip.width, height = strip.height;
  if (IsHorizontal(code)) {
    width += bitmap.width();
  } else {
    height += bitmap.height();
  }
  return width * height <= pdf_engine::kMaxBitmapPixels;
}

Matrix OrientationOf(const Matrix& m) {
  Matrix o;
  // Only the signs of a and d are kept, so tiles of different sizes can share a strip while
  // mirrored ones cannot: a = -20 and d = 15 give -1 and 1.
  o.a = m.a >= 0 ? 1 : -1;
  o.b = 0;
  o.c = 0;
  o.d = m.d >= 0 ? 1 : -1;
  o.e = 0;
  o.f = 0;
  return o;
}

// A handed-out image may be converted or altered by its receiver; a
// bitmap still held by the cache is copied first.
bool OwnBitmap(std::shared_ptr<Bitmap>* bitmap) {
  // A count of 1 means nobody else holds the bitmap, so it may be handed out as it is. A missing
  // bitmap needs no copy, which suits images without a mask.
  if (!*bitmap || bitmap->use_count() == 1) return true;
  std::unique_ptr<Bitmap> copy = (*bitmap)->ConvertTo((*bitmap)->format());
  if (!copy) return false;
  *bitmap = std::move(copy);
  return true;
}

}  // namespace

// ---- strip ----

int COFD_PdfTileStrip::CanMerge(const COFD_PdfImageTile& tile,
                                const ClipRef& tileClip,
                                const Matrix& tileOrientation) const {
  // A tile with a mask is refused even by an empty strip, so masked images are not glued. For
  // other tiles an empty strip answers kTileOpen, meaning that no direction is set yet.
  if (tile.mask || !tile.bitmap) return kTileNone;
  if (tiles.empty()) return kTileOpen;
  const COFD_PdfImageTile& last = *tiles.back();
  const Bitmap& bitmap = *tile.bitmap;
  if (tile.matte != last.matte || bitmap.format() != format) return kTileNone;
  if (bitmap.palette() != last.bitmap->palette()) return kTileNone;
  if (!SameFill(last, tile)) return kTileNone;
  // The same clip node, not merely an equal path: two clip states with
  // equal paths may still differ in what they clipped before.
  if (tileClip != clip) return kTileNone;
  const int code = GetTileAdjacency(box, tile.box);
  if (code == kTileNone) return kTileNone;
  // Once two tiles have set the direction, the strip grows that way alone; BuildImage relies on
  // this when it places them.
  if (direction != kTileOpen && direction != code) return kTileNone;
  if (!IsSameMatrix(orientation, tileOrientation)) return kTileNone;
  if (!SameScale(*this, bitmap, tile.box, code)) return kTileNone;
  if (!FitsInOneBitmap(*this, bitmap, code)) return kTileNone;
  return code;
}

void COFD_PdfTileStrip::Add(std::unique_ptr<COFD_PdfImageTile> tile, int code,
                            const ClipRef& tileClip,
                            const Matrix& tileOrientation) {
  // The size is read first because the tile is moved into the list at the end. The code must come
  // from CanMerge; the first tile sets up the strip and its code is not used.
  const int w = tile->bitmap->width(), h = tile->bitmap->height();
  if (tiles.empty()) {
    direction = kTileOpen;
    format = tile->bitmap->format();
    box = tile->box;
    clip = tileClip;
    orientation = tileOrientation;
    x = y = 0;
    width = w;
    height = h;
  } else {
    if (direction == kTileOpen) direction = code;
    switch (code) {
      case kTileRight:
        width += w;
        break;
      case kTileLeft:
        width += w;
        // x and y give the strip's corner relative to its first tile. Three tiles 10 wide, added
        // leftwards, end with x = -20 and width = 30.
        x -= w;
        break;
      case kTileBelow:
        height += h;
        break;
      case kTileAbove:
        height += h;
        y -= h;
        break;
      default:
        break;
    }
    box = pdf_engine::Union(box, tile->box);
  }
  tiles.push_back(std::move(tile));
}

std::unique_ptr<COFD_PdfImageTile> COFD_PdfTileStrip::BuildImage() {
  if (tiles.empty()) return nullptr;
  if (tiles.size() == 1) {
    // A lone tile is passed on without copying pixels, so its bitmap may still be shared with the
    // cache.
    std::unique_ptr<COFD_PdfImageTile> single = std::move(tiles.front());
    tiles.clear();
    return single;
  }
  auto glued = std::make_shared<Bitmap>();
  if (!glued->Create(width, height, format)) return nullptr;
  int ox = 0, oy = 0, tw = 0, th = 0;
  // In a strip that grew leftwards or upwards the first tile lies at the far end, so placing
  // starts from that edge.
  if (direction == kTileLeft) ox = width;
  if (direction == kTileAbove) oy = height;
  for (const auto& tile : tiles) {
    AdvanceTileOffset(&ox, &oy, &tw, &th, direction, *tile->bitmap);
    glued->CopyIn(ox, oy, *tile->bitmap);
  }
  const COFD_PdfImageTile& first = *tiles.front();
  const int bpp = pdf_engine::BitmapBpp(format);
  if (pdf_engine::BitmapAlphaKind(format) != 1 && (bpp == 1 || bpp == 8)) {
    // CanMerge let in only tiles with equal palettes, so the first tile's palette is right for the
    // whole picture.
    glued->SetPalette(first.bitmap->palette());
  }
  auto image = std::make_unique<COFD_PdfImageTile>();
  image->bitmap = std::move(glued);
  image->box = box;
  image->matte = first.matte;
  image->colorState = first.colorState;
  return image;
}

void COFD_PdfTileStrip::Reset() {
  tiles.clear();
  format = pdf_engine::kBitmapNone;
  box = pdf_engine::Rect();
  x = y = width = height = 0;
  direction = kTileOpen;
  clip.reset();
  orientation = Matrix();
}

// ---- merger ----

bool IsTileSizedImage(const pdf_engine::Image& image) {
  // One short side is enough, so a long, narrow slice counts as a tile too.
  return image.width() <= kMaxTileSide || image.height() <= kMaxTileSide;
}

bool DecodeTileImage(const PageObject& object, const PageObject*,
                     COFD_PdfDecodedImage* out) {
  // The image carries the resources it was painted with, a form's included.
  if (!object.image || !object.image->image) return false;
  return pdf_engine::DecodeImageWithMask(*object.image->image, out);
}

COFD_PdfTileMerger::COFD_PdfTileMerger(COFD_PdfTileDecoder decoder)
    : decoder_(std::move(decoder)) {}

COFD_PdfTileMerger::~COFD_PdfTileMerger() = default;

std::unique_ptr<COFD_PdfImageTile> COFD_PdfTileMerger::MakeTile(
    const PageObject& object, const PageObject* form) {
  if (!object.image || !object.image->image) return nullptr;
  const int number = object.image->image->object_number();
  const bool flipped = IsFlippedImage(object.matrix);
  // The flip is part of the key because rows are stored already turned; the same image placed both
  // ways needs two entries.
  const auto key = std::make_pair(number, flipped);
  CachedBitmaps bitmaps;
  // An image without a positive object number cannot be told from others by number, so it is
  // decoded again whenever it appears.
  auto found = number > 0 ? cache_.find(key) : cache_.end();
  if (found != cache_.end()) {
    bitmaps = found->second;
  } else {
    COFD_PdfDecodedImage decoded;
    if (!decoder_ || !decoder_(object, form, &decoded) || !decoded.bitmap ||
        decoded.bitmap->empty()) {
      return nullptr;
    }
    if (flipped) {
      // Turning the rows before caching means that a later hit can be used at once and is not
      // turned twice.
      FlipBitmapRows(decoded.bitmap.get());
      FlipBitmapRows(decoded.mask.get());
    }
    bitmaps.bitmap = std::move(decoded.bitmap);
    bitmaps.mask = std::move(decoded.mask);
    bitmaps.matte = decoded.matte < 0 ? kNoMatte
                                      : static_cast<int>(decoded.matte & 0xFFFFFF);
    if (number > 0) cache_[key] = bitmaps;
  }
  auto tile = std::make_unique<COFD_PdfImageTile>();
  tile->bitmap = bitmaps.bitmap;
  tile->mask = bitmaps.mask;
  tile->matte = bitmaps.matte;
  tile->box = object.box;
  // The fill colour matters for stencil images alone, which are painted with it. Other tiles carry
  // none, so differing fill states do not keep them apart.
  if (pdf_engine::BitmapAlphaKind(tile->bitmap->format()) == 1 &&
      object.fill.present && object.fill.family != pdf_engine::kFamilyPattern) {
    tile->colorState = object.fill;
  }
  return tile;
}

bool COFD_PdfTileMerger::AddTile(std::unique_ptr<COFD_PdfImageTile>* tile,
                                 const PageObject& object) {
  // On false the tile stays with the caller, which lets OfferImage flush the run and offer the
  // same tile again.
  if (!tile || !*tile) return false;
  COFD_PdfImageTile& t = **tile;
  if (t.colorState && t.colorState->family == pdf_engine::kFamilyPattern) {
    return false;
  }
  const bool flipped = IsFlippedImage(object.matrix);
  // A run holds images of one flip state, set by its first tile.
  if (!strips_.empty() && flipped != flipped_) return false;
  const Matrix orientation = OrientationOf(object.matrix);

  int code = current_ ? current_->CanMerge(t, object.clip, orientation)
                      : kTileNone;
  if (code == kTileNone) {
    // Only a tile that touches the run opens a strip of its own; any other
    // ends the run. A strip is made only for a tile it takes, so no empty
    // strip is ever handed out.
    if (current_ && GetTileAdjacency(current_->box, t.box) == kTileNone) {
      return false;
    }
    COFD_PdfTileStrip fresh;
    // The empty strip tests whether the tile could be glued at all; without this a masked tile
    // would end up in a strip.
    code = fresh.CanMerge(t, object.clip, orientation);
    if (code == kTileNone) return false;
    if (strips_.empty()) flipped_ = flipped;
    strips_.push_back(std::make_unique<COFD_PdfTileStrip>());
    current_ = strips_.back().get();
  }
  current_->Add(std::move(*tile), code, object.clip, orientation);
  return true;
}

bool COFD_PdfTileMerger::BeginMerge() {
  if (strips_.empty()) return false;
  if (!accumulator_) accumulator_ = std::make_unique<COFD_PdfTileStrip>();
  cursor_ = 0;
  // Tiles offered while images are handed out open a strip of their own.
  current_ = nullptr;
  return true;
}

std::unique_ptr<COFD_PdfImageTile> COFD_PdfTileMerger::NextMergedImage(
    ClipRef* clip, Matrix* orientation) {
  // BeginMerge need not have been called. With no accumulator and no strips there is nothing to
  // hand out, and null ends the caller's loop.
  if (!accumulator_) {
    if (strips_.empty()) return nullptr;
    accumulator_ = std::make_unique<COFD_PdfTileStrip>();
  }
  std::unique_ptr<COFD_PdfImageTile> result;
  ClipRef resultClip;
  Matrix resultOrientation;
  while (!result && cursor_ < strips_.size()) {
    std::unique_ptr<COFD_PdfTileStrip> strip = std::move(strips_[cursor_]);
    ++cursor_;
    // The strip is destroyed at the end of this pass, so current_ must not go on pointing at it.
    if (strip.get() == current_) current_ = nullptr;
    if (!strip) continue;
    std::unique_ptr<COFD_PdfImageTile> image = strip->BuildImage();
    if (!image) continue;
    int code = accumulator_->CanMerge(*image, strip->clip, strip->orientation);
    // The new picture does not fit, so the accumulated one is finished and the new one starts the
    // next. With strips A, B and C where A and B fit, the first call returns A and B glued, the
    // second returns C, and the third returns null.
    if (code == kTileNone) {
      // Clip and orientation are saved first because Reset clears them.
      resultClip = accumulator_->clip;
      resultOrientation = accumulator_->orientation;
      result = accumulator_->BuildImage();
      accumulator_->Reset();
      code = kTileOpen;
    }
    accumulator_->Add(std::move(image), code, strip->clip, strip->orientation);
  }
  if (!result) {
    // Past the last strip: what the accumulator holds ends the run.
    resultClip = accumulator_->clip;
    resultOrientation = accumulator_->orientation;
    result = accumulator_->BuildImage();
    EndRun();
  }
  if (!result) return nullptr;
  if (!OwnBitmap(&result->bitmap) || !OwnBitmap(&result->mask)) return nullptr;
  if (clip) *clip = std::move(resultClip);
  if (orientation) *orientation = resultOrientation;
  return result;
}

void COFD_PdfTileMerger::EndRun() {
  // The bitmap cache is left alone, so an image repeated in a later run need not be decoded again.
  accumulator_.reset();
  strips_.clear();
  current_ = nullptr;
  cursor_ = 0;
  flipped_ = false;
}

COFD_PdfTileOffer COFD_PdfTileMerger::OfferImage(
    const PageObject& object, const PageObject* form,
    const std::function<void()>& flush) {
  std::unique_ptr<COFD_PdfImageTile> tile = MakeTile(object, form);
  // Dropped means that no bitmap could be made. Refused, below, means that the image was decoded
  // but cannot start a run even after the flush.
  if (!tile) return kTileDropped;
  if (AddTile(&tile, object)) return kTileTaken;
  // The flush is expected to hand out the finished run and so empty the strips. The same tile,
  // still held here, can then open a new run without being decoded a second time.
  if (flush) flush();
  return AddTile(&tile, object) ? kTileTaken : kTileRefused;
}

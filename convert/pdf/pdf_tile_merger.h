// The image tile merger. Many PDF producers paint a picture as a mosaic of
// small images placed edge to edge; the page walk hands each small,
// axis-aligned image here instead of making an image object of it. Tiles
// that follow one another, touch and look alike are glued into strips,
// consecutive strips into larger images, and the merged images are handed
// back when the page walk flushes the merger (before every object that is
// not an image, and at the end of the page). Boxes are in PDF page space
// (points, y up); glued bitmaps have their rows top down, as on the page.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "pdf/engine/pdf_bitmap.h"
#include "pdf/engine/pdf_engine.h"
#include "pdf/engine/pdf_image.h"
#include "pdf/engine/pdf_page.h"
#include "pdf/pdf_tile_tests.h"

// One tile, or one merged image handed out by the merger.
class COFD_PdfImageTile {
 public:
  // Shared with the merger's bitmap cache while the tile sits in a strip;
  // a handed-out image's bitmap belongs to that image alone.
  std::shared_ptr<pdf_engine::Bitmap> bitmap;
  std::shared_ptr<pdf_engine::Bitmap> mask;  // soft mask or /Mask; may be null
  int matte = kNoMatte;                      // 0xRRGGBB, or kNoMatte
  pdf_engine::Rect box;                      // page space
  // Kept for 1-bit mask bitmaps only: their fill colour paints them.
  std::optional<pdf_engine::Color> colorState;
};

// Tiles glued in one direction.
class COFD_PdfTileStrip {
 public:
  // The adjacency code with which the tile would join the strip (kTileOpen
  // for an empty strip), or kTileNone when it cannot.
  int CanMerge(const COFD_PdfImageTile& tile, const pdf_engine::ClipRef& clip,
               const pdf_engine::Matrix& orientation) const;
  // Appends a tile that CanMerge accepted with this code; the first tile
  // sets the strip's format, box, clip and orientation.
  void Add(std::unique_ptr<COFD_PdfImageTile> tile, int code,
           const pdf_engine::ClipRef& clip,
           const pdf_engine::Matrix& orientation);
  // The strip's tiles as one image; a single tile is taken out and given
  // back as it is. Null for an empty strip or when the glued bitmap cannot
  // be made.
  std::unique_ptr<COFD_PdfImageTile> BuildImage();
  // Back to an empty, open strip.
  void Reset();

  bool empty() const { return tiles.empty(); }

  std::vector<std::unique_ptr<COFD_PdfImageTile>> tiles;
  int format = pdf_engine::kBitmapNone;  // of the first tile's bitmap
  pdf_engine::Rect box;                  // union of the tiles' boxes
  // Pixel box of the glued bitmap relative to the first tile's top-left:
  // x and y go negative as tiles are added to the left or above.
  int x = 0, y = 0, width = 0, height = 0;
  int direction = kTileOpen;
  pdf_engine::ClipRef clip;  // the first tile's clip node, shared
  // (sa, 0, 0, sd, 0, 0): the signs of a and d of the first tile's matrix.
  pdf_engine::Matrix orientation;
};

// What decoding an image gives the merger: bitmap, mask and matte (-1 for
// none).
using COFD_PdfDecodedImage = pdf_engine::DecodedImage;

// Decodes the image of a page object with its mask and matte, using the
// owning form's resources when it sits in a form (form, the form's page
// object, may be null). False when there is no bitmap.
using COFD_PdfTileDecoder = std::function<bool(
    const pdf_engine::PageObject& object, const pdf_engine::PageObject* form,
    COFD_PdfDecodedImage* out)>;

// The engine's own decoding of the image with its mask.
bool DecodeTileImage(const pdf_engine::PageObject& object,
                     const pdf_engine::PageObject* form,
                     COFD_PdfDecodedImage* out);

// Images at most this many pixels wide or high are offered as tiles (when
// their matrix neither rotates nor skews them).
constexpr int kMaxTileSide = 100;
bool IsTileSizedImage(const pdf_engine::Image& image);

// What became of a small image offered with OfferImage.
enum COFD_PdfTileOffer : int {
  kTileTaken = 0,    // it waits in a strip for the next flush
  kTileDropped = 1,  // no tile can be made of it (no image, undecodable)
  kTileRefused = 2,  // the caller converts it as a single image
};

class COFD_PdfTileMerger {
 public:
  explicit COFD_PdfTileMerger(COFD_PdfTileDecoder decoder = DecodeTileImage);
  ~COFD_PdfTileMerger();
  COFD_PdfTileMerger(const COFD_PdfTileMerger&) = delete;
  COFD_PdfTileMerger& operator=(const COFD_PdfTileMerger&) = delete;

  // A tile of the object's image, or null when it has none or it cannot
  // be decoded. Decoded bitmaps are kept per image stream and row order.
  std::unique_ptr<COFD_PdfImageTile> MakeTile(
      const pdf_engine::PageObject& object, const pdf_engine::PageObject* form);
  // True when the tile was taken (*tile is then null); a refused tile is
  // left untouched with the caller.
  bool AddTile(std::unique_ptr<COFD_PdfImageTile>* tile,
               const pdf_engine::PageObject& object);
  // False when there is nothing to hand out.
  bool BeginMerge();
  // The next merged image with the clip it is drawn under and its
  // orientation, or null when all are handed out (the merger is then
  // empty and ready for the next run).
  std::unique_ptr<COFD_PdfImageTile> NextMergedImage(
      pdf_engine::ClipRef* clip, pdf_engine::Matrix* orientation);

  // The page walk's order for one small image: make a tile, add it; when it
  // does not fit, flush (the callback hands out the merged images with
  // BeginMerge and NextMergedImage) and add it once more.
  COFD_PdfTileOffer OfferImage(const pdf_engine::PageObject& object,
                               const pdf_engine::PageObject* form,
                               const std::function<void()>& flush);

  // Strips waiting to be handed out.
  bool HasPendingTiles() const { return !strips_.empty(); }
  size_t CachedBitmapCount() const { return cache_.size(); }

 private:
  struct CachedBitmaps {
    std::shared_ptr<pdf_engine::Bitmap> bitmap, mask;
    int matte = kNoMatte;
  };
  void EndRun();

  COFD_PdfTileDecoder decoder_;
  std::vector<std::unique_ptr<COFD_PdfTileStrip>> strips_;
  COFD_PdfTileStrip* current_ = nullptr;  // one of strips_, or none
  bool flipped_ = false;                  // of the current run's tiles
  std::unique_ptr<COFD_PdfTileStrip> accumulator_;
  size_t cursor_ = 0;  // the next strip to hand out
  // Key: the image stream's object number and whether its rows were turned
  // over, so a stream drawn both ways keeps both row orders.
  std::map<std::pair<int, bool>, CachedBitmaps> cache_;
};

// Image lists: fixed-size 32-bit pictures that list views draw from.
#include <w32/controls.h>

#include <cstring>
#include <vector>

// Holds pictures that all have the list's own size, cx by cy, whatever the size of the source.
// Adding and replacing go through CopyFitted, which starts from a white picture and scales the
// source onto it; growing the list fills the new places with white. The caller owns the list from
// ImageList_Create until ImageList_Destroy, and nothing here locks it.
struct ImageListData {
  int cx = 0, cy = 0;
  std::vector<w32::Image> images;
};

namespace w32 {

namespace {

bool InRange(HIMAGELIST list, int index) {
  return list && index >= 0 && static_cast<size_t>(index) < list->images.size();
}

bool WhitePicture(Image* picture, int cx, int cy) {
  // The negative height asks for a top-down bitmap, by the Win32 convention.
  if (!picture->Create(cx, -cy, 32)) return false;
  for (int y = 0; y < cy; ++y) std::memset(picture->GetPixelAddress(0, y), 0xFF, picture->GetStride());
  return true;
}

// `source` over white, nearest-neighbour scaled to the list's size.
bool CopyFitted(HIMAGELIST list, const Image& source, Image* target) {
  if (!WhitePicture(target, list->cx, list->cy)) return false;
  // An empty source counts as success and leaves the picture white.
  if (source.IsNull() || source.GetWidth() <= 0 || source.GetHeight() <= 0) return true;
  for (int y = 0; y < list->cy; ++y) {
    int sy = y * source.GetHeight() / list->cy;
    // With a source 32 wide and a list 16 wide, x = 5 reads column 10; the last, x = 15, reads
    // column 30, so the index stays inside the source.
    for (int x = 0; x < list->cx; ++x) target->SetPixel(x, y, source.GetPixel(x * source.GetWidth() / list->cx, sy));
  }
  return true;
}

}  // namespace

// The pointer leads into the list's vector, so adding, removing or resizing can invalidate it.
const Image* ImageListPicture(HIMAGELIST list, int index) {
  return InRange(list, index) ? &list->images[index] : nullptr;
}

int ImageListAdd(HIMAGELIST list, const Image& picture) {
  Image copy;
  // Fitted into a local first, so a failure leaves the list as it was.
  if (!list || !CopyFitted(list, picture, &copy)) return -1;
  list->images.push_back(std::move(copy));
  return static_cast<int>(list->images.size()) - 1;
}

BOOL ImageListReplace(HIMAGELIST list, int index, const Image& picture) {
  return InRange(list, index) && CopyFitted(list, picture, &list->images[index]) ? TRUE : FALSE;
}

}  // namespace w32

extern "C" {

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int initial, int) {
  if (cx <= 0 || cy <= 0 || initial < 0) return nullptr;
  auto* list = new ImageListData;
  list->cx = cx, list->cy = cy;
  if (!ImageList_SetImageCount(list, static_cast<UINT>(initial))) {
    delete list;
    return nullptr;
  }
  return list;
}

BOOL ImageList_Destroy(HIMAGELIST list) {
  if (!list) return FALSE;
  delete list;
  return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list) { return list ? static_cast<int>(list->images.size()) : 0; }

BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count) {
  if (!list) return FALSE;
  size_t old = list->images.size();
  list->images.resize(count);
  // Growing from 2 to 5 whitens pictures 2 to 4; when shrinking, the loop doesn't run.
  for (size_t i = old; i < list->images.size(); ++i)
    if (!w32::WhitePicture(&list->images[i], list->cx, list->cy)) return FALSE;
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx, *cy = list->cy;
  return TRUE;
}

BOOL ImageList_Remove(HIMAGELIST list, int index) {
  if (!list) return FALSE;
  // Tested before InRange, which would refuse -1.
  if (index == -1) {
    list->images.clear();
    return TRUE;
  }
  if (!w32::InRange(list, index)) return FALSE;
  // Later pictures move down by one: with 1 removed, 2 becomes 1.
  list->images.erase(list->images.begin() + index);
  return TRUE;
}

}  // extern "C"

// Seal pictures of "esl" multimedia resources: asked of a seal plug-in, and
// a picture that is itself an OFD package opened for drawing.
#include <memory>

#include "base/cca_auto_lock.h"
#include "base/cca_byte_array.h"
#include "base/cca_dib.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_container.h"
#include "render/cofd_oes_plugin.h"

namespace {

// Callers pass an empty array, which stays empty when the reader is null, holds no bytes or fails,
// so they need only test the size.
void ReadAll(ICA_StreamReader* reader, CCA_ByteArray& out) {
  if (!reader) return;
  const int size = static_cast<int>(reader->GetSize());
  if (size <= 0 || !out.SetSize(size)) return;
  if (!reader->ReadBlock(out.GetData(), size)) out.SetSize(0);
}

// Shared by all COFD_MultiMedia objects; while it is null, RenderOfdPicture returns a blank white
// bitmap.
COFD_MultiMedia::PictureRenderer g_pictureRenderer = nullptr;

}  // namespace

void COFD_MultiMedia::SetPictureRenderer(PictureRenderer renderer) { g_pictureRenderer = renderer; }

// Tries the signed value first, then the seal, then both together, and returns 1 at the first
// usable picture. A size of -1 after either single call ends the search, and a picture counts only
// when size is above 1.
int COFD_MultiMedia::GetSealPicture(COFD_OESPlugin* plugin, int index, uint8_t** data, int* size, char** type,
                                    int* typeLength, LONG* width, LONG* height) {
  COFD_Document* document = m_owner ? m_owner->GetOwnerDocument() : nullptr;
  CCA_AutoLock lock(document ? document->GetCriticalSection() : nullptr);
  CCA_ByteArray seal, signedValue;
  {
    std::unique_ptr<ICA_StreamReader> reader(OpenMediaFile());
    ReadAll(reader.get(), seal);
  }
  if (!m_signedValueFile.IsEmpty() && m_owner && m_owner->GetPackage()) {
    std::unique_ptr<ICA_StreamReader> reader(m_owner->GetPackage()->OpenFile(m_signedValueFile));
    ReadAll(reader.get(), signedValue);
  }
  if (!plugin || !data || !size) return 0;
  *size = 0;
  // Stays -1 when there is no signed value, which the test before the combined call treats like a
  // failed try.
  int fromSignedValue = -1;
  if (signedValue.GetSize() > 0) {
    fromSignedValue = plugin->GetPictureFromSignedValue(signedValue.GetData(), signedValue.GetSize(), index, data,
                                                        size, type, typeLength, width, height);
    if (*size == -1) return 0;
    if (fromSignedValue == 0 && *size > 1) return 1;
  }
  const int fromSeal = plugin->GetPictureFromSeal(seal.GetData(), seal.GetSize(), index, data, size, type,
                                                  typeLength, width, height);
  if (*size == -1) return 0;
  if (fromSeal == 0 && *size > 1) return 1;
  // Both single calls must have returned non-zero: a 0 without a usable picture from either one
  // skips the combined call.
  if (fromSignedValue != 0 && fromSeal != 0) {
    const int fromBoth = plugin->GetSealPicture(seal.GetData(), seal.GetSize(), signedValue.GetData(),
                                                signedValue.GetSize(), data, size, type, typeLength, width, height);
    if (fromBoth != -1 && *size > 1) return 1;
  }
  return 0;
}

// Draws page 0 of an in-memory OFD package, using the page's display matrix for the given width
// and height. The caller owns the result; null means the bitmap, the document or the page could
// not be made.
CCA_Dib* COFD_MultiMedia::RenderOfdPicture(const uint8_t* data, int size, int width, int height) {
  if (width < 0 || height < 0) return nullptr;
  std::unique_ptr<CCA_Dib> bitmap(new CCA_Dib());
  if (!bitmap->Create(width, height, 6)) return nullptr;
  bitmap->Clear(0xFFFFFFFF);
  std::unique_ptr<COFD_Document> document(new COFD_Document());
  if (document->OpenFromStream(data, size) != 0) return nullptr;
  // Declared after the document so that the page is destroyed before it.
  std::unique_ptr<COFD_Page> page(document->LoadPage(0));
  if (!page) return nullptr;
  const CCA_Matrix matrix = page->GetDisplayMatrix(0, 0, width, height, 0);
  if (g_pictureRenderer) {
    if (!page->IsLoaded()) page->LoadContent();
    g_pictureRenderer(page.get(), bitmap.get(), matrix);
  }
  return bitmap.release();
}

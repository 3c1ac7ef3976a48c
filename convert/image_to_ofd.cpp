/*
 * Appends one image to the package's first document as a new page of the image's own size.
 * ImagePageSource settles the file and the size in millimetres, StoreImage puts the bytes into the
 * document's resources, and the page then gets a layer with one image object pointing at that
 * resource. The saves come last, once the whole page is built.
 */
#include "image_to_ofd.h"

#include <memory>

#include "base/ca_stream.h"
#include "base/cca_rect_f.h"
#include "convert_log.h"
#include "image_to_ofd_source.h"
#include "ofd/cofd_document.h"
#include "ofd/cofd_package.h"
#include "ofd/cofd_page.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_file.h"

namespace {

// Stores the file in the document's PublicRes and makes the MultiMedia
// that names it; null when the bytes could not be stored.
COFD_MultiMedia* StoreImage(COFD_Document& document, const ImagePageSource& source) {
  COFD_ResourceFile* publicRes = document.GetResourceFile(0);
  if (!publicRes) return nullptr;
  std::unique_ptr<ICA_StreamReader> reader(CA_CreateFileStreamReaderA(source.StoredFile().c_str()));
  if (!reader) return nullptr;
  const CCA_String stored = publicRes->AddFile("image", source.Suffix().c_str(), reader.get());
  if (stored.IsEmpty()) return nullptr;
  // The media entry is made only after the bytes are stored, so a failed AddFile leaves no entry
  // without a file.
  COFD_MultiMedia* media = document.AddMultiMedia();
  if (!media) return nullptr;
  media->SetType(1);
  media->SetMediaFile(stored.GetCStr());
  return media;
}

}  // namespace

bool AddImageToOfd(const std::string& hostPath, COFD_Package* package, float ratio) {
  LogMessage("AddImageToOfd begin");
  // The image comes first: a source that is no image changes nothing.
  ImagePageSource source(hostPath, ratio);
  if (!source.Ready() || !package) {
    LogMessage("AddImageToOfd source is no image");
    return false;
  }

  COFD_Document document;
  // Success is 0 here but 1 for LoadPage below.
  if (document.LoadDocument(package, package->GetDocBody(0), -1) != 0) return false;
  ICA_XMLNode* entry = document.AddPage();
  if (!entry) return false;
  // source must still be alive here: its destructor deletes the folder holding a resampled copy.
  COFD_MultiMedia* media = StoreImage(document, source);
  if (!media) return false;

  COFD_Page page;
  if (page.LoadPage(&document, entry, -1) != 1) return false;
  page.LoadContent();
  const float w = static_cast<float>(source.WidthMM());
  const float h = static_cast<float>(source.HeightMM());
  page.SetAreaBox(0, CCA_RectF(0, 0, w, h));

  COFD_Layer* layer = COFD_Layer::Create(&document);
  if (!layer) return false;
  layer->SetLayerType(COFD_Layer::kBackground);
  page.AddLayer(layer);

  COFD_ImageObject* image = COFD_ImageObject::Create(&document);
  if (!image) return false;
  image->m_Boundary = CCA_RectF(0, 0, w, h);
  image->SetResource(media);
  // Scales the unit square to the page: at 210 by 297 mm, (1, 1) lands on (210, 297).
  image->m_CTM = CCA_Matrix(w, 0, 0, h, 0, 0);
  layer->AddObject(image);

  page.Save();
  document.Save();
  package->SaveOfdXml();
  LogMessage("ImageToOfd end");
  return true;
}

/*
 * Checks how an OFD page is read, edited, mapped to a device and written back, together with its
 * layers, images and media resources. Most tests build a small package from XML fragments with
 * Open, get a page from Load, then compare boxes, matrices and paths as formatted text. The
 * package, document and current page live in package_, doc_ and page_, which the tests also use
 * directly. One test starts from an empty package instead and follows an image through creation,
 * saving and reopening. Success codes differ by call: LoadDocument gives 0, LoadContent gives 1.
 */
#include "ofd/cofd_page.h"

#include "base/ca_stream.h"
#include "ofd/cofd_content_writer.h"
#include "ofd/cofd_page_object.h"
#include "ofd/cofd_resource.h"
#include "ofd/cofd_resource_file.h"
#include "ofd/ofd_codecs.h"
#include "ofd/ofd_xml.h"
#include "ofd_page_util.h"

namespace {

using namespace ofdtest;

class Page : public PageFixture {};

std::string Box(const CCA_RectF& r) { return Str(FormatBox(r)); }

// A page's own Area is tried first, then the shared PageArea, then a default of 215.9 by 279.4 for
// the physical box. Application and crop boxes fall back to a declared physical box, but stay zero
// when only the default applies. In the third case the page declares just a physical box of 100 by
// 50, so the crop box becomes that box and the shared crop of 2 2 5 5 is passed over.
TEST_F(Page, AreaBoxFallbacks) {
  struct Case {
    const char* common;
    const char* area;
    const char* physical;
    const char* application;
    const char* crop;
  } cases[] = {
      {"", "", "0 0 215.9 279.4", "0 0 0 0", "0 0 0 0"},
      {"<ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:PageArea>",
       "<ofd:Area><ofd:CropBox>1 1 100 100</ofd:CropBox></ofd:Area>", "0 0 210 297", "0 0 210 297", "1 1 100 100"},
      {"<ofd:PageArea><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox><ofd:CropBox>2 2 5 5</ofd:CropBox></ofd:PageArea>",
       "<ofd:Area><ofd:PhysicalBox>0 0 100 50</ofd:PhysicalBox></ofd:Area>", "0 0 100 50", "0 0 100 50",
       "0 0 100 50"},
      {"<ofd:PageArea><ofd:ApplicationBox>3 3 9 9</ofd:ApplicationBox></ofd:PageArea>", "", "0 0 215.9 279.4",
       "3 3 9 9", "0 0 0 0"},
  };
  for (const auto& c : cases) {
    // Each case reopens the package, so no box carries over from the one before.
    SCOPED_TRACE(c.area);
    Open(c.common, {c.area});
    COFD_Page* page = Load(0);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(c.physical, Box(page->GetPhysicalBox()));
    EXPECT_EQ(c.application, Box(page->GetApplicationBox()));
    EXPECT_EQ(c.crop, Box(page->GetCropBox()));
    EXPECT_FLOAT_EQ(page->GetPhysicalBox().Width(), page->GetWidth());
  }
}

TEST_F(Page, RotateAndUnreadableContent) {
  Open("", {"<ofd:Area><ofd:Rotate>90</ofd:Rotate></ofd:Area>", "<ofd:Area><ofd:Rotate>x</ofd:Rotate></ofd:Area>"},
       {{"Doc_0/Pages/Page_9/Content.xml", "not xml"}});
  // A Rotate value that isn't a number reads as 0, the same as no rotation.
  EXPECT_EQ(90, Load(0)->GetRotate());
  EXPECT_EQ(0, Load(1)->GetRotate());
  // page_ is now the page from the second Load, so this is the ID of page index 1.
  EXPECT_EQ(101u, page_->GetID());
  EXPECT_EQ(nullptr, doc_->LoadPage(2));
  // A page with no document or element must refuse to load. Here 0 means failure.
  COFD_Page unbound;
  EXPECT_EQ(0, unbound.LoadPage(doc_.get(), nullptr, -1));
  EXPECT_EQ(0, unbound.LoadContent());
}

// The page is 200 by 100 and the target 400 by 200, so upright scaling is 2 both ways. At 90
// degrees the sides swap: 400/100 gives 4 and 200/200 gives 1, hence x' = 400 - 4y and y' = x.
// Angles wrap by full turns, so -90 matches 270 and 450 matches 90, and an angle such as 45 that
// is no multiple of 90 is treated as 0.
TEST_F(Page, DisplayMatrix) {
  Open("", {"<ofd:Area><ofd:PhysicalBox>0 0 200 100</ofd:PhysicalBox></ofd:Area>"});
  COFD_Page* page = Load(0);
  struct Case { int rotation; CCA_Matrix m; } cases[] = {
      {0, {2, 0, 0, 2, 0, 0}},       {90, {0, 1, -4, 0, 400, 0}},  {180, {-2, 0, 0, -2, 400, 200}},
      {270, {0, -1, 4, 0, 0, 200}},  {-90, {0, -1, 4, 0, 0, 200}}, {450, {0, 1, -4, 0, 400, 0}},
      {45, {2, 0, 0, 2, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    EXPECT_EQ(Str(FormatCTM(c.m)), Str(FormatCTM(page->GetDisplayMatrix(0, 0, 400, 200, c.rotation))));
  }
  // The page's top-left corner lands on the device rectangle's corner for
  // each right angle.
  CCA_PointF corner = page->GetDisplayMatrix(0, 0, 100, 100, 90).TransformPoint(CCA_PointF(0, 0));
  // The origin maps to the matrix's translation alone, which at 90 degrees is the right edge of
  // the target at x = 100.
  EXPECT_FLOAT_EQ(100, corner.x);
  EXPECT_FLOAT_EQ(0, corner.y);
  // With nothing loaded there is no page size to divide by, so the default matrix comes back.
  COFD_Page empty;
  EXPECT_EQ(CCA_Matrix(), empty.GetDisplayMatrix(0, 0, 10, 10, 0));
}

// A new package gets a page holding one image stored as MultiMedia; it
// reads back equal.
TEST_F(Page, NewPageWithImageSurvivesSave) {
  // The order matters: the body must exist before the document can load from it, and a page must
  // be added before LoadPage(0) can find one.
  package_.reset(new COFD_Package());
  package_->Create();
  package_->AddDocBody();
  doc_.reset(new COFD_Document());
  ASSERT_EQ(0, doc_->LoadDocument(package_.get(), package_->GetDocBody(0), -1));
  ASSERT_NE(nullptr, doc_->AddPage());
  page_.reset(doc_->LoadPage(0));
  ASSERT_NE(nullptr, page_);
  ASSERT_EQ(1, page_->LoadContent());
  page_->SetAreaBox(OFD_BOX_PHYSICAL, CCA_RectF(0, 0, 210, 297));

  COFD_MultiMedia* media = doc_->AddMultiMedia();
  ASSERT_NE(nullptr, media);
  media->SetType(COFD_MultiMedia::kImage);
  media->SetFormat("JPEG");
  // The space after the last hex escape ends it; a hex digit there would be read as part of the
  // escape. The image is never decoded here, just stored and compared as bytes.
  const std::string bytes = "\xFF\xD8\xFF\xE0 pretend jpeg";
  std::unique_ptr<ICA_StreamReader> data(MemoryReader(bytes));
  // Index 1 is the document's own resource file; index 0 is the public one.
  COFD_ResourceFile* res = doc_->GetResourceFile(1);
  // AddFile returns the full path inside the package, the form SetMediaFile expects.
  const CCA_String stored = res->AddFile("Image_0", "jpg", data.get());
  EXPECT_EQ("Doc_0/Res/Image_0.jpg", Str(stored));
  media->SetMediaFile(stored);
  EXPECT_EQ(1, doc_->GetFileRegister().Contains(stored));

  COFD_Layer* layer = COFD_Layer::Create(page_.get());
  layer->SetLayerType(COFD_Layer::kBackground);
  COFD_ImageObject* image = COFD_ImageObject::Create(page_.get());
  // An image fills the unit square, so this matrix stretches it over the page: (1, 1) lands on
  // (210, 297), the far corner of the boundary.
  image->m_CTM = CCA_Matrix(210, 0, 0, 297, 0, 0);
  image->m_Boundary = CCA_RectF(0, 0, 210, 297);
  image->SetResource(media);
  layer->AddObject(image);
  page_->AddLayer(layer);
  EXPECT_TRUE(page_->IsModified());
  // IDs are copied out before reopening, so the later checks need no pointer into the old
  // document.
  const unsigned imageID = image->GetID();
  const int mediaID = media->GetID();
  SaveAndReopen();

  EXPECT_EQ(bytes, FileText(*package_, "Doc_0/Res/Image_0.jpg"));
  COFD_Page* again = Load(0);
  ASSERT_NE(nullptr, again);
  EXPECT_FALSE(again->IsModified());
  EXPECT_EQ("0 0 210 297", Box(again->GetPhysicalBox()));
  ASSERT_EQ(1, again->GetLayerCount());
  COFD_Layer* l = again->GetLayer(0);
  EXPECT_EQ(COFD_Layer::kBackground, l->GetLayerType());
  ASSERT_EQ(1, l->GetObjectCount());
  // The cast comes before the type check, which then stops the test before any image member is
  // used on another kind of object.
  auto* img = static_cast<COFD_ImageObject*>(l->GetObjectAt(0));
  ASSERT_EQ(OFD_OBJ_IMAGE, img->GetType());
  EXPECT_EQ(imageID, img->GetID());
  // The back pointer must name the newly loaded page, not the one that was saved.
  EXPECT_EQ(again, img->GetPage());
  EXPECT_EQ("210 0 0 297 0 0", Str(FormatCTM(img->m_CTM)));
  EXPECT_EQ("0 0 210 297", Box(img->m_Boundary));
  ASSERT_NE(nullptr, img->GetResource());
  EXPECT_EQ(mediaID, img->GetResource()->GetID());
  EXPECT_EQ("Doc_0/Res/Image_0.jpg", Str(img->GetResource()->GetMediaFile()));
  EXPECT_EQ("JPEG", Str(img->GetResource()->GetFormat()));
  std::unique_ptr<ICA_StreamReader> media2(img->GetResource()->OpenMediaFile());
  ASSERT_NE(nullptr, media2);
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), media2->GetSize());
  // New IDs stay past every ID in the saved document.
  EXPECT_GT(doc_->PeekNextUnitID(), imageID);
  EXPECT_GT(doc_->PeekNextUnitID(), static_cast<unsigned>(mediaID));
}

// New elements keep the order the file formats require.
TEST_F(Page, NewElementsKeepTheirOrder) {
  // The page starts without an Area and the boxes are set in reverse, so plain appending would
  // give the wrong order in both lists.
  Open("<ofd:PublicRes>PublicRes.xml</ofd:PublicRes>",
       {"<ofd:Content><ofd:Layer/></ofd:Content><ofd:Actions/>"},
       {{"Doc_0/PublicRes.xml", ResXml("<ofd:Fonts/><ofd:MultiMedias/>")}});
  COFD_Page* page = Load(0);
  page->SetAreaBox(OFD_BOX_CROP, CCA_RectF(0, 0, 5, 5));
  page->SetAreaBox(OFD_BOX_APPLICATION, CCA_RectF(0, 0, 6, 6));
  page->SetAreaBox(OFD_BOX_PHYSICAL, CCA_RectF(0, 0, 7, 7));
  // Each name is followed by a space, so the expected strings end with one too.
  auto names = [](ICA_XMLNode* node) {
    std::string out;
    for (int i = 0; i < node->GetChildCount(); ++i) out += Str(node->GetChild(i)->GetName()) + " ";
    return out;
  };
  EXPECT_EQ("Area Content Actions ", names(page->GetPageRoot()));
  EXPECT_EQ("PhysicalBox ApplicationBox CropBox ", names(page->GetPageRoot()->GetChild("Area")));
  // Saving rewrites Content, which must return to its place between Area and Actions.
  page->SetContentModified();
  page->Save();
  EXPECT_EQ("Area Content Actions ", names(page->GetPageRoot()));
  doc_->AddColorSpace(2);
  EXPECT_EQ("ColorSpaces Fonts MultiMedias ", names(doc_->GetResourceFile(0)->GetRoot()));
}

TEST_F(Page, AddFileNumbersTakenNames) {
  Open("<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>", {""},
       {{"Doc_0/DocumentRes.xml", ResXml("")}, {"Doc_0/Res/a.png", "x"}, {"Doc_0/Res/a0.png", "y"}});
  COFD_ResourceFile* res = doc_->GetResourceFile(1);
  ASSERT_NE(nullptr, res);
  std::unique_ptr<ICA_StreamReader> data(MemoryReader("z"));
  EXPECT_EQ("Doc_0/Res/a1.png", Str(res->AddFile("a", "png", data.get())));
  EXPECT_EQ("Doc_0/Res/b.png", Str(res->AddFile("b", "png", data.get())));
  EXPECT_EQ("Doc_0/Res/b0.png", Str(res->AddFile("b", "png", data.get())));
  EXPECT_EQ("", Str(res->AddFile("c", "png", nullptr)));
}

TEST_F(Page, MultiMediaAttributes) {
  Open("<ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>", {""},
       {{"Doc_0/DocumentRes.xml",
         ResXml("<ofd:MultiMedias>"
                "<ofd:MultiMedia ID=\"20\" Type=\"Sound\" Format=\"wav\"><ofd:MediaFile>s.wav</ofd:MediaFile></ofd:MultiMedia>"
                "<ofd:MultiMedia ID=\"21\" Type=\"Video\"/><ofd:MultiMedia ID=\"22\" Type=\"other\"/>"
                "</ofd:MultiMedias>")}});
  // "Sound" reads as audio, and an unknown type falls back to image. A relative media file is
  // resolved to its full package path, and a missing one gives an empty string.
  struct Case { int id; int type; const char* file; } cases[] = {
      {20, COFD_MultiMedia::kAudio, "Doc_0/Res/s.wav"}, {21, COFD_MultiMedia::kVideo, ""}, {22, COFD_MultiMedia::kImage, ""}};
  for (const auto& c : cases) {
    COFD_MultiMedia* media = doc_->GetMultiMedia(c.id);
    ASSERT_NE(nullptr, media);
    EXPECT_EQ(c.type, media->GetType());
    EXPECT_EQ(c.file, Str(media->GetMediaFile()));
    EXPECT_EQ(media, doc_->GetMultiMedia(c.id));  // made once
  }
  EXPECT_EQ(nullptr, doc_->GetMultiMedia(0));
  EXPECT_EQ(nullptr, doc_->GetMultiMedia(99));
  COFD_MultiMedia* sound = doc_->GetMultiMedia(20);
  // Setting the type writes the standard name, replacing the "Sound" that was read. A code out of
  // range, such as 7 below, leaves the attribute alone.
  sound->SetType(COFD_MultiMedia::kAudio);
  EXPECT_EQ("Audio", Str(sound->GetElement()->GetAttribute("Type")));
  sound->SetType(7);
  EXPECT_EQ("Audio", Str(sound->GetElement()->GetAttribute("Type")));
  sound->SetFormat("");
  EXPECT_EQ("", Str(sound->GetElement()->GetAttribute("Format", "")));
  // The setter reverses the path lookup: the Doc_0/Res/ prefix is dropped before the text is
  // stored. An empty path removes the element altogether.
  sound->SetMediaFile("Doc_0/Res/sub/t.wav");
  EXPECT_EQ("sub/t.wav", Str(OFD_ChildText(sound->GetElement(), "MediaFile")));
  sound->SetMediaFile("");
  EXPECT_EQ(nullptr, sound->GetElement()->GetChild("MediaFile"));
  EXPECT_EQ(nullptr, sound->GetBitmap(doc_.get()));
}

TEST_F(Page, BlockEditing) {
  Open("", {""});
  COFD_Page* page = Load(0);
  COFD_Layer* layer = COFD_Layer::Create(page);
  page->AddLayer(layer);
  // Saving clears the modified flag, giving the later checks a known starting point.
  page->Save();
  EXPECT_FALSE(page->IsModified());
  for (int i = 0; i < 3; ++i) layer->AddObject(COFD_PathObject::Create(page));
  const unsigned first = layer->GetObjectAt(0)->GetID();
  COFD_ImageObject* image = COFD_ImageObject::Create(page);
  layer->InsertObject(0, image);
  EXPECT_EQ(image, layer->GetObjectAt(0));
  EXPECT_EQ(page, image->GetPage());
  EXPECT_EQ(first, layer->GetObjectAt(1)->GetID());
  page->Save();
  // With four objects the valid indexes are 0 to 3. A bad index must neither remove anything nor
  // mark the page as modified.
  for (int bad : {-1, 4}) {
    layer->RemoveObject(bad);
    EXPECT_EQ(4, layer->GetObjectCount());
    EXPECT_FALSE(page->IsModified());
  }
  layer->RemoveObject(0);
  EXPECT_EQ(3, layer->GetObjectCount());
  EXPECT_TRUE(page->IsModified());
  // A blend mode set on the layer also shows on the objects in it.
  layer->SetBlendMode(18);
  EXPECT_EQ(18, layer->GetObjectAt(2)->GetBlendMode());
  // The caller owns the clone. It keeps the three objects, but its own blend mode starts again at
  // 0.
  std::unique_ptr<COFD_PageObject> clone(layer->Clone());
  EXPECT_EQ(0, clone->GetBlendMode());
  EXPECT_EQ(3, static_cast<COFD_PageBlock*>(clone.get())->GetObjectCount());
  COFD_Page unbound;
  EXPECT_EQ(nullptr, COFD_Layer::Create(&unbound));
}

}  // namespace

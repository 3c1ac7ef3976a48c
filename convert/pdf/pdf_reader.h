// The PDF reader: opens a PDF through the engine for a package, fills the
// package's document with the PDF's pages, information, viewer preferences,
// permissions and outlines, and converts a page's content when that page's
// content is loaded.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/cca_matrix.h"
#include "base/cca_object.h"
#include "base/cca_string.h"
#include "base/cca_wstring.h"
#include "base/ica_stream_reader.h"
#include "ofd/cofd_action.h"
#include "ofd/iofd_doc_reader.h"
#include "pdf/engine/pdf_bitmap.h"
#include "pdf/engine/pdf_engine.h"

class COFD_Color;
class COFD_ColorSpace;
class COFD_CompositeObject;
class COFD_Document;
class COFD_Font;
class COFD_TextObject;
struct PdfFontEntry;
class COFD_ImageObject;
class COFD_Layer;
class COFD_Package;
class COFD_Page;
class COFD_PageObject;
class COFD_PathObject;
class COFD_Shading;
class COFD_PdfReader;
class COFD_PdfTileMerger;
class COFD_MultiMedia;
class COFD_Annot;
class COFD_Attachment;

namespace pdf_engine {
class Font;
class Image;
class Shading;
struct Color;
struct FormInfo;
struct Page;
struct Annotation;
struct Action;
struct PageObject;
struct Rect;
}  // namespace pdf_engine

// Load codes beyond the package's own.
enum {
  PDF_LOAD_BAD_ARGUMENT = -1,
  PDF_LOAD_FAILED = -2,
  PDF_LOAD_PASSWORD = -3,
  PDF_LOAD_SECURITY = -5,
};

// Which reader filled which document: the page-load hook finds its reader
// here, so a page whose reader is gone loads nothing.
using PdfReaderMap = std::map<COFD_Document*, COFD_PdfReader*>;
PdfReaderMap& PdfReaderRegistry();
// Made empty when the converter library is loaded, destroyed at unload.
void PdfReaderRegistryCreate();
void PdfReaderRegistryDestroy();

// Points to millimetres (25.4 / 72 on both axes), set at library load.
extern CCA_Matrix g_pdfPointToMm;

// Where the reader writes what it leaves out of a page (the converter's
// log); none by default.
using PdfConversionLog = void (*)(const std::string& line);
void PdfSetConversionLog(PdfConversionLog log);

class COFD_PdfReader : public CCA_Object, public IOFD_DocReader {
 public:
  // The package's foreign-reader factory; null when allocation fails.
  static IOFD_DocReader* Create();

  COFD_PdfReader();
  ~COFD_PdfReader() override;
  COFD_PdfReader(const COFD_PdfReader&) = delete;
  COFD_PdfReader& operator=(const COFD_PdfReader&) = delete;

  // Load codes: 0; -1 null or empty arguments (or no document body);
  // -2 unreadable, not a PDF or no page; -3 password; -5 unsupported
  // security handler.
  int LoadFile(COFD_Package* package, const char16_t* path, const char* password) override;
  int LoadFileA(COFD_Package* package, const char* path, const char* password);
  int LoadMemory(COFD_Package* package, const void* data, int size, const char* password);
  int LoadStream(COFD_Package* package, ICA_StreamReader* stream, int takeOwnership,
                 const char* password) override;

  void BuildDocument(COFD_Document* document) override;
  void ConvertPage(COFD_Page* page, int index) override;
  // Signs the source PDF with an OFD signature (pdf_signer.cpp): 1 null
  // signature or handler (or no file to sign), -2 the PDF forbids
  // modification, else the signer's code (0 signed). Without an output path
  // the source is replaced only once the signed file is complete.
  int SignPdf(COFD_Signature* signature, COFD_Page* page, const CCA_ByteArray* picture,
              IOFD_PdfSignHandler* handler, const char16_t* outputPath) override;

  // The page-load hook: 1 when the page's content was converted, 0 when
  // the document has no live reader or the page cannot be loaded.
  static int LoadPageContent(COFD_Document* document, COFD_Page* page);

  int GetPageCount() const { return m_pageCount; }
  pdf_engine::Document* GetEngineDocument() const { return m_pdfDoc.get(); }
  COFD_Document* GetDocument() const { return m_document; }
  COFD_ColorSpace* GetDefaultColorSpace() const { return m_defaultColorSpace; }

  // Page content (pdf_page_content.cpp). Geometry arrives in PDF points;
  // pageHeight is the displayed page's height, outer the matrix of the
  // surrounding content (null: none). overrideArgb paints the object in
  // one colour (glyph procedures).
  COFD_PathObject* ConvertPath(const pdf_engine::PageObject& object, COFD_Document* document, double pageHeight,
                               const pdf_engine::Matrix* outer, const uint32_t* overrideArgb);
  // One object of nested content (forms, glyphs, appearances) by kind.
  COFD_PageObject* ConvertObject(const pdf_engine::PageObject& object, COFD_Document* document, double pageHeight,
                                 const pdf_engine::Matrix* outer, const uint32_t* overrideArgb,
                                 const pdf_engine::FormInfo* owner);
  // Images and the small-image tiles, made by the image conversion.
  COFD_ImageObject* ConvertImage(const pdf_engine::PageObject& object, COFD_Document* document, double pageHeight,
                                 const pdf_engine::Matrix* outer, const uint32_t* overrideArgb,
                                 const pdf_engine::FormInfo* owner);
  void FlushTiles(const pdf_engine::Page& page, COFD_Document* document, const pdf_engine::Matrix& pageMatrix,
                  COFD_Layer* layer);
  // The image decoded with its mask made its alpha channel; the bitmap is
  // stretched to the target size (96-dpi pixels of its box) only when a
  // larger mask would otherwise lose detail. Null when it cannot be had.
  std::unique_ptr<pdf_engine::Bitmap> LoadImageBitmap(const pdf_engine::Image& image,
                                                      const pdf_engine::FormInfo* owner, int targetWidth,
                                                      int targetHeight);
  // Encodes the bitmap by the bitmap-to-file table (converting it first
  // when the table says so) and stores it as a new Image MultiMedia of the
  // document. A 1-bit mask is written in overrideArgb, else, for a stencil
  // (isMask), in the fill colour. Null for a format without a file.
  COFD_MultiMedia* AddImageResource(COFD_Document* document, pdf_engine::Bitmap* bitmap,
                                    const uint32_t* overrideArgb, bool isMask, const pdf_engine::Color* fill);
  // The page walk's tile merger, made on first use.
  COFD_PdfTileMerger* GetTileMerger();

  // Text (pdf_text.cpp). extra follows the text's CTM: the identity on a
  // page, points to millimetres for clip text. Null when the font cannot
  // be had.
  COFD_TextObject* ConvertText(const pdf_engine::PageObject& object, COFD_Document* document, double pageHeight,
                               const pdf_engine::Matrix* outer, const pdf_engine::Matrix& extra);
  // The page walk's text: converted, clipped and made transparent.
  COFD_PageObject* ConvertTextObject(const pdf_engine::PageObject& object, COFD_Document* document,
                                     double pageHeight, const pdf_engine::Matrix* outer);
  // Joins adjacent text objects of one run after a page is converted.
  static void MergeTextRuns(COFD_Page* page);
  // Fonts (pdf_fonts.cpp): the font's resource, made on first use; null
  // when it cannot be made.
  PdfFontEntry* GetFontResource(const std::shared_ptr<const pdf_engine::Font>& font);
  // Names the resource and stores the font's embedded program in the
  // package (nothing for Type 3 or a program that cannot be read).
  void WriteFontFile(const pdf_engine::Font& font, COFD_Font* resource, const CCA_WString& name);
  // Shadings and pattern colours (pdf_shadings.cpp). m maps the shading's
  // space to the page, box is the painted object's box on the page; the
  // shading's points are relative to the box's top-left, y down.
  COFD_PathObject* ConvertShadingObject(const pdf_engine::PageObject& object, COFD_Document* document,
                                        double pageHeight, const pdf_engine::Matrix* outer);
  COFD_Shading* MakeAxialShading(const pdf_engine::Shading& shading, const pdf_engine::PageObject& painted,
                                 const pdf_engine::Matrix& m, const pdf_engine::Rect& box);
  COFD_Shading* MakeRadialShading(const pdf_engine::Shading& shading, const pdf_engine::PageObject& painted,
                                  const pdf_engine::Matrix& m, const pdf_engine::Rect& box);
  // Gives colour the shading or tiling pattern of the object's fill (or
  // stroke) side; colour is left as it is for anything else.
  void ApplyPatternColour(const pdf_engine::PageObject& object, COFD_Document* document, COFD_Color* colour,
                          double pageHeight, bool stroke, const pdf_engine::Matrix* outer);
  // The fill (or stroke) colour of a path or text: a pattern colour made
  // through ApplyPatternColour, else the direct colour, opaque; null when
  // the state has none.
  COFD_Color* MakePaintColour(const pdf_engine::PageObject& object, COFD_Document* document, double pageHeight,
                              bool stroke, const pdf_engine::Matrix* outer);

  // Forms and Type 3 text (pdf_forms.cpp). flatten puts a form's objects
  // straight on the page (the page walk); nested forms become composites.
  std::vector<COFD_PageObject*> ConvertForm(const pdf_engine::PageObject& object, COFD_Document* document,
                                            double pageHeight, const pdf_engine::Matrix* outer,
                                            const uint32_t* overrideArgb, bool flatten);
  std::vector<COFD_PageObject*> ConvertFormContent(const std::vector<std::shared_ptr<const pdf_engine::PageObject>>& objects,
                                                   const pdf_engine::FormInfo* owner, COFD_Document* document,
                                                   double height, const pdf_engine::Matrix& matrix,
                                                   const uint32_t* overrideArgb, bool forceBlock, bool flatten,
                                                   std::vector<const pdf_engine::PageObject*>* sources = nullptr);
  COFD_CompositeObject* ConvertType3Text(const pdf_engine::PageObject& object, COFD_Document* document,
                                         double pageHeight, const pdf_engine::Matrix* outer);

  // Annotations, actions and attachments (pdf_annots.cpp, pdf_actions.cpp).
  void ConvertAnnots(const pdf_engine::Page& page, COFD_Page* ofdPage);
  COFD_Annot* CreateAnnot(const pdf_engine::Annotation& annot);
  COFD_ActionGoto* ConvertGoto(const pdf_engine::Destination& dest);
  COFD_Action* ConvertAction(const pdf_engine::Action& action);
  COFD_ActionArray* ConvertAnnotActions(const pdf_engine::Annotation& annot);
  COFD_Attachment* ConvertAttachment(const pdf_engine::Annotation& annot);
  static CCA_WString ConvertPdfDate(const std::string& text);
  // The appearance object, relative to the annotation's boundary; null
  // when there is neither an appearance form nor a border.
  COFD_PageObject* MakeAnnotAppearance(const pdf_engine::Annotation& annot);
  void ConvertSignatureWidgetHook(int pageIndex, const pdf_engine::Annotation& widget);
  // Steps shared by every kind (pdf_graph_state.cpp).
  static void ApplyGraphState(const pdf_engine::PageObject& object, COFD_PageObject* target);
  // Stroke alpha a and fill alpha f (0..255) applied once, on the object's
  // Alpha when equal, else on the colours.
  static void ApplyAlpha(COFD_PageObject* target, int a, int f);
  static void ApplyClip(COFD_Document* document, const pdf_engine::PageObject& object, COFD_PageObject* target,
                        double pageHeight, const pdf_engine::Matrix* outer);
  static void TransformObject(COFD_PageObject* target, const CCA_Matrix& matrix);
  static bool IsRotated(const pdf_engine::Matrix& matrix);

 private:
  int MapOpenError(int engineError) const;
  int FinishLoad(COFD_Package* package);
  void FillDocInfo();
  void FillViewerPreferences();
  void FillPermissions();
  void BuildOutlines();
  void ConvertOpenAction();
  int ConvertPageContent(COFD_Document* document, int index, COFD_Page* page);

  // Image resources by stream object number and, for stencils, the colour
  // they are written in (-1 for other images).
  using ImageCacheKey = std::pair<int, int64_t>;
  std::map<ImageCacheKey, COFD_MultiMedia*> m_imageResources;
  std::unique_ptr<COFD_PdfTileMerger> m_tileMerger;
  // Font resources by font object number, and those of direct fonts.
  std::map<int, std::unique_ptr<PdfFontEntry>> m_fonts;
  std::map<const pdf_engine::Font*, std::unique_ptr<PdfFontEntry>> m_directFonts;

  void ApplyTilingPattern(const pdf_engine::PageObject& object, COFD_Document* document, COFD_Color* colour,
                          double pageHeight, bool stroke, const pdf_engine::Matrix& outer);
  // A flattened form's object takes its pattern colours again, made for its
  // place on the page (f: the form's matrix to the page).
  void RedoPatternColours(const pdf_engine::PageObject& source, COFD_Document* document, COFD_PageObject* item,
                          double pageHeight, const pdf_engine::Matrix& f);
  // Forms, pattern cells and glyph procedures being converted, nested, and
  // the objects such content has made on this page: content that uses
  // itself many times over stops at a bound.
  int m_nestingDepth = 0;
  size_t m_nestedObjects = 0;
  bool NestedBudgetLeft();

  // What the page being converted paints that the conversion leaves out
  // (blend modes, soft masks, shading types other than axial and radial),
  // one entry per kind, written to the conversion log when the page is done.
  std::set<std::string> m_leftOut;
  void NoteLeftOut(const pdf_engine::PageObject& object);
  void NoteLeftOut(const std::string& construct) { m_leftOut.insert(construct); }
  void LogLeftOut(int index);

  int m_pageCount = 0;
  std::unique_ptr<pdf_engine::Document> m_pdfDoc;
  pdf_engine::FileAccess m_fileAccess;
  CCA_String m_sourcePath;
  CCA_String m_password;
  bool m_streamNotOwned = false;
  ICA_StreamReader* m_sourceStream = nullptr;
  COFD_Document* m_document = nullptr;
  COFD_ColorSpace* m_defaultColorSpace = nullptr;
};

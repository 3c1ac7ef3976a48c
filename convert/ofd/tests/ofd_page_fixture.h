// A fixture page that holds every object kind, clips, shadings, patterns,
// DrawParam chains and CGTransform text, with the resource files it uses.
#pragma once

#include <string>

#include "ofd_page_util.h"

namespace ofdtest {

// Inner XML of the public resource file; ResXml adds the Res root around it. DrawParams 5 and 6
// name each other in Relative, so code that follows the chain has to end on a cycle. Each also
// sets what the other lacks: 5 has Join and a fill colour, 6 has Cap and a dash pattern, and both
// set LineWidth. The second palette entry of colour space 4 has one component where the first has
// four. The page refers to these IDs as literals, so renumbering one means changing
// kFixtureContent too.
inline const char* kFixturePublicRes =
    "<ofd:ColorSpaces>"
    "<ofd:ColorSpace ID=\"2\" Type=\"RGB\"/>"
    "<ofd:ColorSpace ID=\"3\" Type=\"GRAY\" BitsPerComponent=\"8\"/>"
    "<ofd:ColorSpace ID=\"4\" Type=\"CMYK\"><ofd:Palette><ofd:CV>0 255 255 0</ofd:CV><ofd:CV>1</ofd:CV></ofd:Palette>"
    "</ofd:ColorSpace></ofd:ColorSpaces>"
    "<ofd:DrawParams>"
    "<ofd:DrawParam ID=\"5\" Relative=\"6\" LineWidth=\"2\" Join=\"Round\"><ofd:FillColor Value=\"0 0 255\"/>"
    "</ofd:DrawParam>"
    "<ofd:DrawParam ID=\"6\" Relative=\"5\" LineWidth=\"1\" Cap=\"Square\" DashPattern=\"3 1\"/>"
    "</ofd:DrawParams>"
    "<ofd:Fonts><ofd:Font ID=\"7\" FontName=\"DejaVu Sans\" FamilyName=\"DejaVu Sans\"/></ofd:Fonts>";

inline const char* kFixtureDocumentRes =
    "<ofd:MultiMedias><ofd:MultiMedia ID=\"8\" Type=\"Image\" Format=\"PNG\">"
    "<ofd:MediaFile>Image_0.png</ofd:MediaFile></ofd:MultiMedia></ofd:MultiMedias>"
    "<ofd:CompositeGraphicUnits><ofd:CompositeGraphicUnit ID=\"9\" Width=\"10\" Height=\"5\">"
    "<ofd:Thumbnail>8</ofd:Thumbnail><ofd:Content><ofd:PathObject ID=\"90\" Boundary=\"0 0 10 5\">"
    "<ofd:AbbreviatedData>M 0 0 L 10 5</ofd:AbbreviatedData></ofd:PathObject></ofd:Content>"
    "</ofd:CompositeGraphicUnit></ofd:CompositeGraphicUnits>";

// Inner XML of the page, to be wrapped by PageXml. IDs do not repeat across the page and both
// resource strings. Several values are edge cases: the radial shading has equal start and end
// points and segments without Position; the lattice shading has four points at two per row, none
// with a colour; "xyz" has one DeltaX for two gaps, while "abc" has both; image 45 is reached only
// by descending into block 44. The CTM of image 40 scales a unit square to 20 by 10, just its
// Boundary. The CGTransform puts the single glyph 77 in place of two characters.
inline const char* kFixtureContent =
    "<ofd:Area><ofd:PhysicalBox>0 0 210 297</ofd:PhysicalBox></ofd:Area>"
    "<ofd:Content><ofd:Layer ID=\"11\" DrawParam=\"5\">"
    // Path with clip, own line width and a plain colour.
    "<ofd:PathObject ID=\"20\" CTM=\"1 0 0 1 5 5\" Boundary=\"0 0 50 50\" LineWidth=\"0.5\" Fill=\"true\" "
    "Rule=\"Even-Odd\" Alpha=\"128\">"
    "<ofd:FillColor Value=\"255 0 0\" ColorSpace=\"2\"/>"
    "<ofd:Actions><ofd:Action Event=\"CLICK\"><ofd:URI URI=\"http://example.com/\"/></ofd:Action></ofd:Actions>"
    "<ofd:Clips><ofd:Clip><ofd:Area CTM=\"2 0 0 2 0 0\"><ofd:Path Boundary=\"0 0 5 5\">"
    "<ofd:AbbreviatedData>M 0 0 L 5 0 L 5 5 C</ofd:AbbreviatedData></ofd:Path></ofd:Area></ofd:Clip></ofd:Clips>"
    "<ofd:AbbreviatedData>M 0 0 L 50 0 L 50 50 C</ofd:AbbreviatedData></ofd:PathObject>"
    // Shadings.
    "<ofd:PathObject ID=\"21\" Boundary=\"0 60 50 20\" Fill=\"true\" Stroke=\"false\">"
    "<ofd:FillColor><ofd:AxialShd MapType=\"Repeat\" MapUnit=\"3\" StartPoint=\"0 0\" EndPoint=\"50 0\">"
    "<ofd:Segment Position=\"0\"><ofd:Color Value=\"255 0 0\"/></ofd:Segment>"
    "<ofd:Segment Position=\"1\"><ofd:Color Value=\"0 0 255\"/></ofd:Segment></ofd:AxialShd></ofd:FillColor>"
    "<ofd:StrokeColor><ofd:RadialShd StartPoint=\"5 5\" EndPoint=\"5 5\" EndRadius=\"5\" Eccentricity=\"0.5\">"
    "<ofd:Segment><ofd:Color Value=\"0 0 0\"/></ofd:Segment><ofd:Segment><ofd:Color Value=\"9 9 9\"/></ofd:Segment>"
    "</ofd:RadialShd></ofd:StrokeColor>"
    "<ofd:AbbreviatedData>M 0 0 L 50 0 L 50 20 C</ofd:AbbreviatedData></ofd:PathObject>"
    "<ofd:PathObject ID=\"22\" Boundary=\"0 90 50 20\" Fill=\"true\">"
    "<ofd:FillColor><ofd:GouraudShd Extend=\"1\"><ofd:Point X=\"0\" Y=\"0\" EdgeFlag=\"0\"><ofd:Color Value=\"1 2 3\"/>"
    "</ofd:Point><ofd:Point X=\"10\" Y=\"0\" EdgeFlag=\"1\"><ofd:Color Value=\"4 5 6\"/></ofd:Point>"
    "<ofd:Point X=\"0\" Y=\"10\" EdgeFlag=\"2\"><ofd:Color Value=\"7 8 9\"/></ofd:Point>"
    "<ofd:BackColor Value=\"10 11 12\"/></ofd:GouraudShd></ofd:FillColor>"
    "<ofd:StrokeColor><ofd:LaGouraudShd VerticesPerRow=\"2\"><ofd:Point X=\"0\" Y=\"0\"/><ofd:Point X=\"1\" Y=\"0\"/>"
    "<ofd:Point X=\"0\" Y=\"1\"/><ofd:Point X=\"1\" Y=\"1\"/></ofd:LaGouraudShd></ofd:StrokeColor>"
    "<ofd:AbbreviatedData>M 0 0 L 10 10</ofd:AbbreviatedData></ofd:PathObject>"
    // Pattern with cell content; a palette colour.
    "<ofd:PathObject ID=\"23\" Boundary=\"0 120 50 20\" Fill=\"true\">"
    "<ofd:FillColor><ofd:Pattern Width=\"4\" Height=\"4\" XStep=\"5\" ReflectMethod=\"Row\" RelativeTo=\"Page\">"
    "<ofd:CellContent><ofd:PathObject ID=\"24\" Boundary=\"0 0 4 4\"><ofd:AbbreviatedData>M 0 0 L 4 4"
    "</ofd:AbbreviatedData></ofd:PathObject></ofd:CellContent></ofd:Pattern></ofd:FillColor>"
    "<ofd:StrokeColor ColorSpace=\"4\" Index=\"1\"/>"
    "<ofd:AbbreviatedData>M 0 0 L 1 1</ofd:AbbreviatedData></ofd:PathObject>"
    // Text with two TextCodes and a CGTransform on the second.
    "<ofd:TextObject ID=\"30\" Boundary=\"0 150 100 20\" Font=\"7\" Size=\"5\">"
    "<ofd:FillColor Value=\"0 128 0\"/>"
    "<ofd:TextCode X=\"10\" Y=\"20\" DeltaX=\"5 5\">abc</ofd:TextCode>"
    "<ofd:CGTransform CodePosition=\"1\" CodeCount=\"2\" GlyphCount=\"1\"><ofd:Glyphs>77</ofd:Glyphs></ofd:CGTransform>"
    "<ofd:TextCode X=\"30\" Y=\"25\" DeltaX=\"4\">xyz</ofd:TextCode></ofd:TextObject>"
    // Image with a border, video, composite, SVG, nested block.
    "<ofd:ImageObject ID=\"40\" CTM=\"20 0 0 10 0 0\" Boundary=\"0 180 20 10\" ResourceID=\"8\">"
    "<ofd:Border LineWidth=\"0.7\" HorizonalCornerRadius=\"1\"><ofd:BorderColor Value=\"255 0 255\"/></ofd:Border>"
    "</ofd:ImageObject>"
    "<ofd:VideoObject ID=\"41\" Boundary=\"30 180 20 10\" ResourceID=\"8\" Title=\"clip\">"
    "<ofd:Border DashPattern=\"1 2\"/></ofd:VideoObject>"
    "<ofd:CompositeObject ID=\"42\" Boundary=\"60 180 10 5\" ResourceID=\"9\"/>"
    "<ofd:SvgObject ID=\"43\" Boundary=\"80 180 10 5\" Visible=\"false\"/>"
    "<ofd:PageBlock ID=\"44\"><ofd:ImageObject ID=\"45\" Boundary=\"0 200 5 5\" ResourceID=\"8\"/></ofd:PageBlock>"
    "</ofd:Layer>"
    "<ofd:Layer ID=\"12\" Type=\"Foreground\"><ofd:PathObject ID=\"50\" Boundary=\"0 0 1 1\" DrawParam=\"6\">"
    "<ofd:AbbreviatedData>M 0 0 L 1 1</ofd:AbbreviatedData></ofd:PathObject></ofd:Layer>"
    "</ofd:Content>";

// Goes in as the common argument of PageFiles or PageFixture::Open, which place it in CommonData.
// The paths are relative to the folder of Document.xml, so they name the Doc_0 files that
// FixtureFiles supplies.
inline std::string FixtureCommon() {
  return "<ofd:PublicRes>PublicRes.xml</ofd:PublicRes><ofd:DocumentRes>DocumentRes.xml</ofd:DocumentRes>";
}

// Goes in as the extra argument beside FixtureCommon, with kFixtureContent as a page. Without
// these files the resource IDs on the page have nothing to resolve to.
inline Files FixtureFiles() {
  // The image is plain text under a PNG name: enough for tests that look up, copy or save the
  // file, but a test must not expect it to decode.
  return {{"Doc_0/PublicRes.xml", ResXml(kFixturePublicRes)},
          {"Doc_0/DocumentRes.xml", ResXml(kFixtureDocumentRes)},
          {"Doc_0/Res/Image_0.png", "not really a png"}};
}

}  // namespace ofdtest

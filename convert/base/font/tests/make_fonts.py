import sys
from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.ttCollection import TTCollection
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4

out = sys.argv[1]

def square(pen, upem, advance):
    # a box with one quadratic side: moves, lines and a conic
    s = upem // 10
    pen.moveTo((s, 0)); pen.lineTo((advance - s, 0))
    pen.qCurveTo((advance, upem // 4), (advance - s, upem // 2))
    pen.lineTo((s, upem // 2)); pen.closePath()

def tt_font(path, family, upem, advance, cmap, style="Regular", weight=400, italic=False, build_only=False,
            glyph_names=True):
    fb = FontBuilder(upem, isTTF=True)
    names = [".notdef"] + sorted(set(cmap.values()))
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap(cmap)
    glyphs = {}
    for n in names:
        pen = TTGlyphPen(None)
        if n != "space":
            square(pen, upem, advance)
        glyphs[n] = pen.glyph()
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (advance, upem // 10) for n in names})
    fb.setupHorizontalHeader(ascent=upem * 8 // 10, descent=-upem * 2 // 10)
    fb.setupNameTable({"familyName": family, "styleName": style,
                       "psName": family.replace(" ", "") + "-" + style.replace(" ", "")})
    fsSel = (0x20 if weight >= 700 else 0) | (0x01 if italic else 0) or 0x40
    fb.setupOS2(usWeightClass=weight, fsSelection=fsSel, sTypoAscender=upem * 8 // 10,
                sTypoDescender=-upem * 2 // 10, usWinAscent=upem * 8 // 10, usWinDescent=upem * 2 // 10)
    mac = (0x01 if weight >= 700 else 0) | (0x02 if italic else 0)
    fb.font["head"].macStyle = mac
    fb.setupPost(keepGlyphNames=glyph_names)
    if build_only:
        return fb.font
    fb.save(path)

latin = {0x41: "A", 0x42: "B", 0x20: "space", 0x4E2D: "uni4E2D"}
tt_font(out + "/plain.ttf", "Test Plain", 1000, 500, latin)
tt_font(out + "/bold.ttf", "Test Plain", 1000, 500, latin, "Bold", 700)
tt_font(out + "/other.ttf", "Test Other", 1000, 600, latin)
tt_font(out + "/em2048.ttf", "Test Wide", 2048, 1024, latin)

# A face whose only character map is GB2312 (Microsoft PRC encoding); no
# glyph names either, from which FreeType would make a Unicode map.
gb = tt_font(None, "Test GB", 1000, 500, {0x41: "A", 0x4E2D: "zhong"}, build_only=True, glyph_names=False)
sub = cmap_format_4(4)
sub.platformID, sub.platEncID, sub.language = 3, 3, 0
sub.cmap = {0xD6D0: "zhong", 0x41: "A"}
gb["cmap"].tables = [sub]
gb.save(out + "/gb2312.ttf")

# Two faces in one collection.
one = tt_font(None, "Pair One", 1000, 400, latin, build_only=True)
two = tt_font(None, "Pair Two", 1000, 700, latin, build_only=True)
ttc = TTCollection()
ttc.fonts = [one, two]
ttc.save(out + "/pair.ttc")

# Cubic outlines (CFF).
fb = FontBuilder(1000, isTTF=False)
fb.setupGlyphOrder([".notdef", "A"])
fb.setupCharacterMap({0x41: "A"})
charstrings = {}
for n in [".notdef", "A"]:
    pen = T2CharStringPen(600, None)
    pen.moveTo((100, 0)); pen.lineTo((500, 0)); pen.curveTo((550, 100), (550, 300), (500, 400))
    pen.lineTo((100, 400)); pen.closePath()
    charstrings[n] = pen.getCharString()
fb.setupCFF("TestCubic-Regular", {"FullName": "Test Cubic"}, charstrings, {})
fb.setupHorizontalMetrics({".notdef": (600, 100), "A": (600, 100)})
fb.setupHorizontalHeader(ascent=800, descent=-200)
fb.setupNameTable({"familyName": "Test Cubic", "styleName": "Regular"})
fb.setupOS2()
fb.setupPost()
fb.save(out + "/cubic.otf")

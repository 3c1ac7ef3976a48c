// Fonts and text: CreateFontA/W, CreateFontIndirectA/W, GetTextMetricsW,
// GetTextFaceW, GetTextExtentPoint32A/W, TextOutA/W, ExtTextOutW,
// DrawTextA/W.
//
// Text is not mixed by SetROP2: glyphs are laid over the surface in the
// text colour by their coverage (anti-aliased unless the font asked for
// NONANTIALIASED_QUALITY), on the background colour when the background
// mode is OPAQUE. Extents are the sum of whole-pixel advances, as with
// Windows' hinted TrueType fonts, and the height is the font's cell.
#include "gdi/device_context.h"
#include "gdi/painter.h"

#include <w32/error.h>
#include <w32/text.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace w32 {
namespace gdi {

namespace {

// Gives null when no font is selected or when the font object has no instance to offer, so callers
// test the result before using it. The shared pointer keeps the instance alive while they measure
// and draw.
std::shared_ptr<FontInstance> FontOf(DeviceContext& dc) {
  if (!dc.state.font) return nullptr;
  return dc.state.font->Instance();
}

// Adds up the advances one character at a time, without kerning. DrawGlyphs steps its pen by the
// glyph's own advance, so the two must agree or backgrounds and underlines would not match the
// ink. A count of 0 never reads the text, which may then be null.
int WidthOf(FontInstance& font, const wchar_t* text, int count) {
  int w = 0;
  for (int i = 0; i < count; ++i) w += font.Advance(text[i]);
  return w;
}

void FillDeviceRect(DeviceContext& dc, int l, int t, int r, int b, COLORREF color) {
  SpanSet s;
  s.AddRect(l, t, r, b);
  // R2_COPYPEN is passed outright so that the mix set by SetROP2 does not affect backgrounds and
  // underlines. The coordinates are device ones and are not mapped again.
  PaintSpans(dc, s, color, R2_COPYPEN);
}

// Lays glyphs at device pen position (x, baseline), clipped to `clip`.
void DrawGlyphs(DeviceContext& dc, FontInstance& font, int x, int baseline, const wchar_t* text,
                int count, const INT* dx, const RECT* extraClip) {
  PixelView view = dc.View();
  if (!view.valid()) return;
  RECT clip = dc.DeviceClip(view);
  // The clip is narrowed to the overlap of both rectangles. If they do not meet, left ends up at
  // or past right, or top at or past bottom, and the tests in the loops reject every pixel.
  if (extraClip) {
    clip.left = std::max(clip.left, extraClip->left);
    clip.top = std::max(clip.top, extraClip->top);
    clip.right = std::min(clip.right, extraClip->right);
    clip.bottom = std::min(clip.bottom, extraClip->bottom);
  }
  const COLORREF c = dc.state.textColor;
  // A COLORREF keeps red in its low byte while the surface pixels have blue there, so the channels
  // are taken apart here and put back in the other order when written.
  const int tr = c & 0xFF, tg = (c >> 8) & 0xFF, tb = (c >> 16) & 0xFF;
  int pen = x;
  for (int i = 0; i < count; ++i) {
    const Glyph& g = font.GlyphOf(text[i]);
    for (int gy = 0; gy < g.rows; ++gy) {
      // g.top counts upwards from the baseline. With a baseline of 30 and a top of 10, the first
      // glyph row is drawn at y = 20.
      int y = baseline - g.top + gy;
      if (y < clip.top || y >= clip.bottom) continue;
      for (int gx = 0; gx < g.width; ++gx) {
        int px = pen + g.left + gx;
        if (px < clip.left || px >= clip.right) continue;
        // The coverage holds one byte per pixel in rows of exactly g.width bytes, without padding.
        uint32_t a = g.coverage[static_cast<size_t>(gy) * g.width + gx];
        if (!a) continue;
        uint32_t d = view.ReadBgra(px, y);
        auto blend = [a](uint32_t dst, int src) {
          // The 127 rounds to the nearest value. Full coverage gives the text colour exactly, and
          // a coverage of 128 with white on black gives (255 * 128 + 127) / 255 = 128.
          return static_cast<uint32_t>((dst * (255 - a) + static_cast<uint32_t>(src) * a + 127) / 255);
        };
        uint32_t b = blend(d & 0xFF, tb), gg = blend((d >> 8) & 0xFF, tg),
                 r = blend((d >> 16) & 0xFF, tr);
        // The top byte is kept from the destination, so drawing text leaves it as it was.
        view.WriteBgra(px, y, (d & 0xFF000000u) | (r << 16) | (gg << 8) | b);
      }
    }
    // This runs for glyphs outside the clip as well, since clipping skips pixels and not
    // characters. A given dx replaces the font's advances and must hold count entries.
    pen += dx ? dx[i] : g.advance;
  }
}

// The common path of TextOut, ExtTextOutW and DrawText. It settles the width, then the left edge
// and baseline, and then paints from back to front: the opaque rectangle, the text cell, the
// glyphs, and last the underline and strike-out.
BOOL TextCore(HDC hdc, int x, int y, UINT options, const RECT* rect, const wchar_t* text,
              int count, const INT* dx) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  // Null text is accepted with a count of 0, which lets a caller use ETO_OPAQUE to fill a
  // rectangle without drawing any text.
  if (count < 0 || (!text && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto font = FontOf(*dc);
  if (!font) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const FontMetrics& m = font->metrics();
  const UINT align = dc->state.textAlign;
  // In this mode the context's current position replaces the x and y passed in, and it moves on by
  // the text's width at the end, so successive calls continue one line.
  if (align & TA_UPDATECP) {
    x = dc->state.position.x;
    y = dc->state.position.y;
  }
  int width = 0;
  if (dx) {
    for (int i = 0; i < count; ++i) width += dx[i];
  } else {
    width = WidthOf(*font, text, count);
  }
  POINT p = dc->ToDevice(x, y);
  int left = p.x;
  // TA_CENTER contains the bit of TA_RIGHT, so it is compared as a whole and tested first. Testing
  // TA_RIGHT first would treat centred text as right-aligned. TA_BASELINE and TA_BOTTOM overlap in
  // the same way below.
  if ((align & TA_CENTER) == TA_CENTER)
    left -= width / 2;
  else if (align & TA_RIGHT)
    left -= width;
  // By default y is the top of the cell. With an ascent of 19, a descent of 4 and y = 50, the
  // baseline is 69. TA_BOTTOM puts it at 46 instead, so the cell covers rows 27 to 49.
  int baseline = p.y + m.ascent;
  if ((align & TA_BASELINE) == TA_BASELINE)
    baseline = p.y;
  else if (align & TA_BOTTOM)
    baseline = p.y - m.descent;

  RECT deviceRect{};
  if (rect) {
    POINT a = dc->ToDevice(rect->left, rect->top), b = dc->ToDevice(rect->right, rect->bottom);
    deviceRect = RECT{a.x, a.y, b.x, b.y};
    // ETO_OPAQUE fills the whole rectangle whatever the background mode or the length of the text.
    if (options & ETO_OPAQUE)
      FillDeviceRect(*dc, deviceRect.left, deviceRect.top, deviceRect.right, deviceRect.bottom,
                     dc->state.bkColor);
  }
  // The rectangle limits the text only when ETO_CLIPPED is given. DrawTextCore relies on this: it
  // passes its rectangle each time and switches clipping through the option.
  const RECT* clip = (rect && (options & ETO_CLIPPED)) ? &deviceRect : nullptr;
  // This fill covers just the text's own cell and follows the background mode, separately from
  // ETO_OPAQUE. It has to come before the glyphs, which blend with what is already on the surface.
  if (dc->state.bkMode == OPAQUE && count > 0) {
    RECT cell{left, baseline - m.ascent, left + width, baseline + m.descent};
    if (clip) {
      cell.left = std::max(cell.left, clip->left);
      cell.top = std::max(cell.top, clip->top);
      cell.right = std::min(cell.right, clip->right);
      cell.bottom = std::min(cell.bottom, clip->bottom);
    }
    FillDeviceRect(*dc, cell.left, cell.top, cell.right, cell.bottom, dc->state.bkColor);
  }
  DrawGlyphs(*dc, *font, left, baseline, text, count, dx, clip);
  const LOGFONTW& lf = dc->state.font->logfont;
  if (lf.lfUnderline && width > 0) {
    // The underline position is measured downwards from the baseline and the strike-out position
    // upwards. Both lines use the underline's thickness and the text colour.
    int top = baseline + m.underlinePosition;
    FillDeviceRect(*dc, left, top, left + width, top + m.underlineThickness, dc->state.textColor);
  }
  if (lf.lfStrikeOut && width > 0) {
    int top = baseline - m.strikeoutPosition;
    FillDeviceRect(*dc, left, top, left + width, top + m.underlineThickness, dc->state.textColor);
  }
  if (align & TA_UPDATECP) dc->state.position.x += width;
  return TRUE;
}

HFONT NewFont(const LOGFONTW& lf) {
  auto font = std::make_shared<FontObject>();
  font->logfont = lf;
  // The caller's structure may have its name array filled to the end, so a terminator is forced
  // before the name is read as a string.
  font->logfont.lfFaceName[LF_FACESIZE - 1] = L'\0';
  return static_cast<HFONT>(InsertObject(font));
}

LOGFONTW LogFontOf(int height, int width, int escapement, int orientation, int weight,
                   DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                   DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // The flags are compared with zero before narrowing, because a value such as 256 would otherwise
  // become 0 as a BYTE.
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  return lf;
}

void CopyFace(LOGFONTW* lf, const std::wstring& face) {
  // One place is kept for the terminator, so a longer name is cut instead of overrunning the
  // array.
  size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  wmemcpy(lf->lfFaceName, face.data(), n);
  lf->lfFaceName[n] = L'\0';
}

// DrawText's '&' prefixes: "&x" shows x (underlined on Windows), "&&" one '&'.
std::wstring WithoutPrefixes(const std::wstring& s) {
  std::wstring out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == L'&') {
      // A doubled '&' yields one and skips its partner: "a&&b" becomes "a&b". A single one is
      // dropped, even at the end of the text, where the bounds test stops the look ahead.
      if (i + 1 < s.size() && s[i + 1] == L'&') {
        out += L'&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

// Splits the text into the lines to be drawn. The result has at least one entry, since the last
// line is added even when empty: empty text gives one empty line, and "one\n" gives two lines.
std::vector<std::wstring> BreakLines(FontInstance& font, const std::wstring& text, UINT format,
                                     int maxWidth) {
  std::vector<std::wstring> lines;
  if (format & DT_SINGLELINE) {
    std::wstring one;
    // A carriage return and a line feed each become a space. Returning from this branch also means
    // that DT_WORDBREAK has no effect on a single line.
    for (wchar_t c : text) one += (c == L'\r' || c == L'\n') ? L' ' : c;
    lines.push_back(one);
    return lines;
  }
  std::wstring current;
  auto flush = [&] {
    lines.push_back(current);
    current.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r') {
      // A carriage return followed by a line feed is one break, so the second character is
      // skipped. Either of them alone also ends a line.
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
      flush();
      continue;
    }
    if (c == L'\n') {
      flush();
      continue;
    }
    current += c;
    if ((format & DT_WORDBREAK) &&
        WidthOf(font, current.c_str(), static_cast<int>(current.size())) > maxWidth &&
        current.size() > 1) {
      // The search starts before the newest character, so a space just added is not a break point.
      // If "aaa bb" is too wide, the line becomes "aaa", "bb" starts the next one and the space
      // between them is dropped. A space at index 0 is ignored because breaking there would give
      // an empty line. The size test above keeps size() - 2 from wrapping around.
      size_t space = current.find_last_of(L' ', current.size() - 2);
      if (space != std::wstring::npos && space > 0) {
        std::wstring rest = current.substr(space + 1);
        current.erase(space);
        flush();
        current = rest;
      } else if (c >= 0x2E80) {
        // CJK text breaks between any two characters.
        current.pop_back();
        // The line ends without the character that did not fit, which then opens the next one. A
        // long word of other scripts with no space matches neither branch and runs past the width.
        flush();
        current += c;
      }
    }
  }
  flush();
  return lines;
}

// Measures or draws the text and returns its height, or 0 on failure. The text is taken by value
// because the prefixes are removed from it.
int DrawTextCore(HDC hdc, std::wstring text, LPRECT rect, UINT format) {
  auto dc = LookupDc(hdc);
  if (!dc) return 0;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto font = FontOf(*dc);
  if (!font) return 0;
  // This comes before the lines are broken and measured, so that widths count only the characters
  // that will show.
  if (!(format & DT_NOPREFIX)) text = WithoutPrefixes(text);
  const int lineHeight = font->metrics().height;
  const int boxWidth = rect->right - rect->left;
  auto lines = BreakLines(*font, text, format, boxWidth);
  if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE) && !lines.empty()) {
    std::wstring& l = lines.front();
    if (WidthOf(*font, l.c_str(), static_cast<int>(l.size())) > boxWidth) {
      // Characters are dropped from the end until the text fits together with the dots. If not
      // even the dots fit, the text is emptied and the dots are drawn alone.
      while (!l.empty() &&
             WidthOf(*font, (l + L"...").c_str(), static_cast<int>(l.size() + 3)) > boxWidth)
        l.pop_back();
      l += L"...";
    }
  }
  int maxWidth = 0;
  for (auto& l : lines)
    maxWidth = std::max(maxWidth, WidthOf(*font, l.c_str(), static_cast<int>(l.size())));
  const int total = lineHeight * static_cast<int>(lines.size());
  // Measuring ends here, before anything is drawn. Left and top stay as given. The incoming width
  // has already decided where lines wrap, so callers must set it when they use DT_WORDBREAK.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + maxWidth;
    rect->bottom = rect->top + total;
    return total;
  }
  int top = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER)
      top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      top = rect->bottom - lineHeight;
  }
  UINT savedAlign = dc->state.textAlign;
  // The x and y computed below are left and top positions, and TextCore reads the alignment from
  // the context. A leftover TA_RIGHT would shift each line, and TA_UPDATECP would ignore the
  // coordinates altogether. The caller's value is put back after the loop.
  dc->state.textAlign = TA_LEFT | TA_TOP;
  RECT clipRect = *rect;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::wstring& l = lines[i];
    // Each line is measured and aligned on its own, so centred lines of different lengths have
    // different left edges.
    int w = WidthOf(*font, l.c_str(), static_cast<int>(l.size()));
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (boxWidth - w) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - w;
    TextCore(hdc, x, top + lineHeight * static_cast<int>(i), (format & DT_NOCLIP) ? 0 : ETO_CLIPPED,
             &clipRect, l.c_str(), static_cast<int>(l.size()), nullptr);
  }
  dc->state.textAlign = savedAlign;
  // For these formats the height is counted from the top of the rectangle to the bottom of the
  // text, so the centred example above returns 41 + 18 = 59.
  if (format & (DT_VCENTER | DT_BOTTOM)) return top - rect->top + total;
  return total;
}

}  // namespace

}  // namespace gdi
}  // namespace w32

using namespace w32::gdi;

extern "C" {

HFONT CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewFont(*font);
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  LOGFONTW lf;
  // Both structures have the same layout up to the face name, so that part is copied as bytes.
  // Only the name differs in character size and is converted. strnlen stops at the array's end if
  // the name has no terminator.
  memcpy(&lf, font, offsetof(LOGFONTA, lfFaceName));
  CopyFace(&lf, w32::MultiByteToWide(std::string(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE))));
  return NewFont(lf);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  LPCWSTR face) {
  LOGFONTW lf = LogFontOf(height, width, escapement, orientation, weight, italic, underline,
                          strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily);
  // A null face becomes an empty name, for which GetTextFaceW later reports the name of the font
  // actually used.
  CopyFace(&lf, face ? face : L"");
  return NewFont(lf);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  LPCSTR face) {
  LOGFONTW lf = LogFontOf(height, width, escapement, orientation, weight, italic, underline,
                          strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily);
  CopyFace(&lf, face ? w32::MultiByteToWide(face) : L"");
  return NewFont(lf);
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* tm) {
  auto dc = LookupDc(hdc);
  if (!dc || !tm) return FALSE;
  auto font = FontOf(*dc);
  if (!font) return FALSE;
  // The sizes and the weight describe the font really in use, while the italic, underline and
  // strike-out flags below repeat what was asked for.
  const FontMetrics& m = font->metrics();
  const LOGFONTW& lf = dc->state.font->logfont;
  *tm = TEXTMETRICW{};
  tm->tmHeight = m.height;
  tm->tmAscent = m.ascent;
  tm->tmDescent = m.descent;
  tm->tmInternalLeading = m.internalLeading;
  tm->tmExternalLeading = m.externalLeading;
  tm->tmAveCharWidth = m.aveCharWidth;
  tm->tmMaxCharWidth = m.maxCharWidth;
  tm->tmWeight = m.weight;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmItalic = lf.lfItalic;
  tm->tmUnderlined = lf.lfUnderline;
  tm->tmStruckOut = lf.lfStrikeOut;
  // Pitch and family are judged by the name of the face in use: "Mono" gives a fixed pitch and
  // FF_MODERN, otherwise "Serif" gives FF_ROMAN, and the rest are FF_SWISS.
  bool mono = m.faceName.find(L"Mono") != std::wstring::npos;
  bool serif = m.faceName.find(L"Serif") != std::wstring::npos;
  // TMPF_FIXED_PITCH set means a variable pitch, as Windows has it.
  tm->tmPitchAndFamily = static_cast<BYTE>(TMPF_TRUETYPE | TMPF_VECTOR |
                                           (mono ? 0 : TMPF_FIXED_PITCH) |
                                           (mono ? FF_MODERN : serif ? FF_ROMAN : FF_SWISS));
  // DEFAULT_CHARSET is a request and not a real character set, so ANSI_CHARSET is reported in its
  // place.
  tm->tmCharSet = lf.lfCharSet == DEFAULT_CHARSET ? ANSI_CHARSET : lf.lfCharSet;
  return TRUE;
}

int GetTextFaceW(HDC hdc, int count, LPWSTR face) {
  auto dc = LookupDc(hdc);
  if (!dc || !dc->state.font) return 0;
  std::wstring name(dc->state.font->logfont.lfFaceName,
                    wcsnlen(dc->state.font->logfont.lfFaceName, LF_FACESIZE));
  // The name that was asked for is reported even if another face stands in for it. The real face's
  // name is used only when none was given.
  if (name.empty()) {
    auto font = FontOf(*dc);
    if (font) name = font->metrics().faceName;
  }
  // A null buffer asks for the size needed, including the terminator.
  if (!face) return static_cast<int>(name.size() + 1);
  if (count <= 0) return 0;
  // A short buffer gets a cut but terminated name: a count of 4 turns "Arial" into "Ari" and
  // returns 4.
  size_t n = std::min<size_t>(name.size(), static_cast<size_t>(count - 1));
  wmemcpy(face, name.data(), n);
  face[n] = L'\0';
  return static_cast<int>(n + 1);
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size) {
  auto dc = LookupDc(hdc);
  if (!dc) return FALSE;
  if (!size || count < 0 || (!text && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto font = FontOf(*dc);
  if (!font) return FALSE;
  size->cx = WidthOf(*font, text, count);
  // The height is the font's cell height whatever the text, so an empty text measures 0 wide but
  // still one line high.
  size->cy = font->metrics().height;
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size) {
  if (count < 0 || (!text && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The count is in bytes, and several bytes may become one character, so the converted length is
  // passed on instead. Null text with a count of 0 is replaced, since a std::string must not be
  // built from a null pointer.
  std::wstring wide = w32::MultiByteToWide(std::string(text ? text : "", static_cast<size_t>(count)));
  return GetTextExtentPoint32W(hdc, wide.c_str(), static_cast<int>(wide.size()), size);
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const INT* dx) {
  // A count too large for an int turns negative here and is then refused by TextCore.
  return TextCore(hdc, x, y, options, rect, text, static_cast<int>(count), dx);
}

BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count) {
  return TextCore(hdc, x, y, 0, nullptr, text, count, nullptr);
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) {
  // This has to be checked before the conversion, because a negative count cast to size_t would
  // ask for an enormous string.
  if (count < 0 || (!text && count > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::wstring wide = w32::MultiByteToWide(std::string(text ? text : "", static_cast<size_t>(count)));
  return TextCore(hdc, x, y, 0, nullptr, wide.c_str(), static_cast<int>(wide.size()), nullptr);
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) {
  if (!text) return 0;
  // A negative count means that the text ends at its terminator. Otherwise exactly count
  // characters are copied, so the text needs no terminator.
  std::wstring s = count < 0 ? std::wstring(text) : std::wstring(text, static_cast<size_t>(count));
  return DrawTextCore(hdc, s, rect, format);
}

int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format) {
  if (!text) return 0;
  std::string s = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
  // The count was applied to bytes above, so the conversion sees just the part to be drawn, and
  // from here on both versions share one layout path.
  return DrawTextCore(hdc, w32::MultiByteToWide(s), rect, format);
}

}  // extern "C"

// Drawing into DIBs (gdi32, msimg32): device contexts over the platform's
// one picture class (w32::Image), memory bitmaps, pens, brushes, fonts,
// block transfers with every raster operation, stretching and alpha
// blending.
//
// Every surface is a DIB in memory: a window's client area, the screen, a
// bitmap selected into a memory device context or a w32::Image's own
// context (Image::GetDC). Only the MM_TEXT mapping mode exists. Text comes
// from FreeType through fontconfig with the face names mapped as DESIGN
// says ("Arial" to Liberation Sans, "宋体" to WenQuanYi Zen Hei ...).
// Results match Windows in geometry, solid colours and text extents within
// a pixel or so, not pixel for pixel.
#pragma once

#include <w32/dib.h>
#include <w32/types.h>

// ------------------------------------------------------ raster operations
#define SRCCOPY 0x00CC0020u
// Bits 16 to 23 of a code are a truth table over pattern 0xF0, source 0xCC and destination 0xAA:
// SRCPAINT is 0xCC | 0xAA = 0xEE, SRCAND 0xCC & 0xAA = 0x88, SRCINVERT 0xCC ^ 0xAA = 0x66.
#define SRCPAINT 0x00EE0086u
#define SRCAND 0x008800C6u
#define SRCINVERT 0x00660046u
#define SRCERASE 0x00440328u
#define NOTSRCCOPY 0x00330008u
#define NOTSRCERASE 0x001100A6u
#define MERGECOPY 0x00C000CAu
#define MERGEPAINT 0x00BB0226u
#define PATCOPY 0x00F00021u
// Uses all three operands, pattern | ~source | destination: 0xF0 | 0x33 | 0xAA = 0xFB.
#define PATPAINT 0x00FB0A09u
// Pattern ^ destination, 0xF0 ^ 0xAA = 0x5A: a second pass with the same brush restores the
// pixels, which is how a drag frame is taken away again.
#define PATINVERT 0x005A0049u
#define DSTINVERT 0x00550009u
#define BLACKNESS 0x00000042u
#define WHITENESS 0x00FF0062u
// Flag bits to be ORed into a code; they lie above bits 16 to 23, so (rop >> 16) & 0xFF still
// gives the same operation.
#define NOMIRRORBITMAP 0x80000000u
#define CAPTUREBLT 0x40000000u

// A mode less one is a four-bit truth table over pen 1100 and destination 1010: R2_COPYPEN is 12 +
// 1, R2_XORPEN (1100 ^ 1010 = 0110) 6 + 1, R2_NOP 10 + 1.
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16

// What shrinking does with the dropped rows and columns: AND them into the kept ones, OR them,
// discard them, or (HALFTONE) average them. Windows asks for a SetBrushOrgEx call after HALFTONE
// is set.
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_ANDSCANS BLACKONWHITE
#define STRETCH_ORSCANS WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE HALFTONE

#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define MM_TEXT 1

#define AC_SRC_OVER 0x00
// The source carries its own alpha and, by the Windows rule, colours already multiplied by it:
// pure red at alpha 128 is stored as red 128, not 255.
#define AC_SRC_ALPHA 0x01

// ---------------------------------------------------------------- objects
#define PS_SOLID 0
// On Windows a pen from CreatePen shows the dash styles only at a width of at most 1; wider ones
// come out solid.
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
// Keeps a thick outline inside the bounding rectangle of a shape instead of centring it on the
// edge.
#define PS_INSIDEFRAME 6
// Cuts the line style out of a pen style that also has type bits: 0x00010002 & 0x0F leaves 2,
// PS_DOT.
#define PS_STYLE_MASK 0x0000000Fu
#define PS_COSMETIC 0x00000000u
#define PS_GEOMETRIC 0x00010000u

#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define BS_HATCHED 2

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// These two have no fixed colour: each device context paints them in the colour last given to
// SetDCBrushColor or SetDCPenColor.
#define DC_BRUSH 18
#define DC_PEN 19

#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_DC 3
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC 10

#define GDI_ERROR 0xFFFFFFFFu
// The cast through intptr_t sets every bit at pointer width; on a 64-bit build the 32-bit
// GDI_ERROR widened to a pointer would not compare equal to it.
#define HGDI_ERROR (reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(-1)))

#define RGN_ERROR 0
// An empty region is a success, not an error: only 0 means failure, so a nonzero result does not
// prove that anything is left to draw on.
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

// Says what a DIB's colour table holds: RGBQUAD entries, or 16-bit indices into the palette of the
// device context.
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// ------------------------------------------------------------------ fonts
#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define OUT_TT_ONLY_PRECIS 7
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
// Pitch sits in the low two bits and family in the high four, so both are ORed into one
// lfPitchAndFamily byte: FIXED_PITCH | FF_MODERN is 0x31.
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
// Counts the terminating null, so a face name has at most 31 characters.
#define LF_FACESIZE 32
// Reads backwards: on Windows this bit is set for a variable-pitch font and clear for a
// fixed-pitch one.
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the TA_RIGHT bit (6 = 4 + 2), as TA_BASELINE contains TA_BOTTOM (24 = 16 + 8): mask and
// compare the whole value, since testing TA_RIGHT alone also matches centred text.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define ETO_OPAQUE 0x0002u
#define ETO_CLIPPED 0x0004u

#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
// On Windows, DT_VCENTER and DT_BOTTOM take effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_NOCLIP 0x00000100u
// Measures only: DrawText adjusts the rectangle to fit the text and draws nothing.
#define DT_CALCRECT 0x00000400u
// Without it an ampersand is taken as the mnemonic prefix: it vanishes and underlines the next
// character, and "&&" prints one.
#define DT_NOPREFIX 0x00000800u
#define DT_END_ELLIPSIS 0x00008000u

// --------------------------------------------------------- device caps
#define DRIVERVERSION 0
#define TECHNOLOGY 2
#define HORZSIZE 4
#define VERTSIZE 6
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
// Pixels per logical inch, used to turn points into a font height: 12 pt at 96 is 12 * 96 / 72 =
// 16 pixels, passed as -16.
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define COLORRES 108
#define DESKTOPVERTRES 117
#define DESKTOPHORZRES 118
#define SHADEBLENDCAPS 120
#define DT_RASDISPLAY 1
#define RC_BITBLT 0x0001
#define RC_BITMAP64 0x0008
#define RC_DI_BITMAP 0x0080
#define RC_DIBTODEV 0x0200
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000
#define SB_CONST_ALPHA 0x00000001
#define SB_PIXEL_ALPHA 0x00000002

#define DCX_WINDOW 0x00000001u
#define DCX_CACHE 0x00000002u
#define DCX_CLIPCHILDREN 0x00000008u
#define DCX_CLIPSIBLINGS 0x00000010u

// ---------------------------------------------------------------- records
struct LOGPEN {
  UINT lopnStyle;
  // Only x is the width; y is ignored. The record keeps a POINT for the Windows layout.
  POINT lopnWidth;
  COLORREF lopnColor;
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  // Its meaning depends on lbStyle: a hatch number for BS_HATCHED, ignored for BS_SOLID and
  // BS_NULL.
  ULONG_PTR lbHatch;
};

struct LOGFONTW {
  // Negative asks for a character height, positive for a cell height that includes the internal
  // leading, 0 for a default size.
  LONG lfHeight;
  LONG lfWidth;
  // Angles are in tenths of a degree: 900 is a quarter turn counterclockwise.
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
struct LOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICW {
  // The sum of ascent and descent; less tmInternalLeading it is the character height that a
  // negative lfHeight asks for.
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes from one row to the next, padding included. DIB rows are padded to four bytes: 5 pixels
  // of 24 bits need 15 bytes and take 16.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

struct DIBSECTION {
  // Stands first so that the record can also be read as a plain BITMAP by callers who ask for just
  // that size.
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
};

struct BLENDFUNCTION {
  BYTE BlendOp;
  BYTE BlendFlags;
  // Scales the whole source; 255 leaves per-pixel alpha alone in charge, 0 makes the source
  // invisible.
  BYTE SourceConstantAlpha;
  BYTE AlphaFormat;
};

// 28 is five 4-byte LONGs and eight BYTEs; the name is measured in sizeof(WCHAR), so the check
// catches padding or a LONG of another width.
static_assert(sizeof(LOGFONTW) == 28 + LF_FACESIZE * sizeof(WCHAR), "LOGFONTW layout");
static_assert(sizeof(BLENDFUNCTION) == 4, "BLENDFUNCTION is 4 bytes");

extern "C" {

// Device contexts.
W32API HDC CreateCompatibleDC(HDC hdc);
// For contexts from CreateCompatibleDC; those from GetDC, GetDCEx and GetWindowDC go back through
// ReleaseDC. Select the earlier bitmap back first.
W32API BOOL DeleteDC(HDC hdc);
W32API HDC GetDC(HWND hwnd);
W32API HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
W32API HDC GetWindowDC(HWND hwnd);
W32API int ReleaseDC(HWND hwnd, HDC hdc);
W32API HWND WindowFromDC(HDC hdc);
W32API int SaveDC(HDC hdc);
// A positive value is one that SaveDC returned, a negative one counts back from the newest (-1 is
// the last save). States saved after the restored one are dropped.
W32API BOOL RestoreDC(HDC hdc, int saved);
W32API int GetDeviceCaps(HDC hdc, int index);
W32API DWORD GetObjectType(HGDIOBJ object);

// Objects.
W32API HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Select the object out of its device context first, by putting back the handle that SelectObject
// returned.
W32API BOOL DeleteObject(HGDIOBJ object);
W32API HGDIOBJ GetStockObject(int index);
W32API HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// The kind of object decides which record is written: LOGPEN, LOGBRUSH, LOGFONTW, BITMAP or, for a
// DIB section, DIBSECTION if size has room for it.
W32API int GetObjectW(HGDIOBJ object, int size, LPVOID out);
W32API int GetObjectA(HGDIOBJ object, int size, LPVOID out);
W32API HPEN CreatePen(int style, int width, COLORREF color);
W32API HPEN CreatePenIndirect(const LOGPEN* pen);
W32API HBRUSH CreateSolidBrush(COLORREF color);
W32API HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// The brush belongs to the system, so callers do not delete it.
W32API HBRUSH GetSysColorBrush(int index);
W32API COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
W32API COLORREF SetDCPenColor(HDC hdc, COLORREF color);

// Bitmaps.
W32API HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
W32API HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits);
// A positive biHeight lays the rows out bottom-up, a negative one top-down. The memory returned
// through bits goes with the bitmap, so it must not be used after DeleteObject.
W32API HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset);
W32API int GetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                     BITMAPINFO* info, UINT usage);
W32API int SetDIBits(HDC hdc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
                     const BITMAPINFO* info, UINT usage);
W32API int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                         int ySrc, int srcWidth, int srcHeight, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop);
W32API int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc,
                             int ySrc, UINT startScan, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT usage);

// State.
W32API int SetROP2(HDC hdc, int mode);
W32API int GetROP2(HDC hdc);
W32API int SetStretchBltMode(HDC hdc, int mode);
W32API int GetStretchBltMode(HDC hdc);
W32API int SetBkMode(HDC hdc, int mode);
W32API int GetBkMode(HDC hdc);
W32API COLORREF SetBkColor(HDC hdc, COLORREF color);
W32API COLORREF GetBkColor(HDC hdc);
W32API COLORREF SetTextColor(HDC hdc, COLORREF color);
W32API COLORREF GetTextColor(HDC hdc);
W32API UINT SetTextAlign(HDC hdc, UINT align);
W32API UINT GetTextAlign(HDC hdc);
W32API int SetPolyFillMode(HDC hdc, int mode);
W32API int SetMapMode(HDC hdc, int mode);
W32API int GetMapMode(HDC hdc);
// With MM_TEXT, device = logical - window origin + viewport origin: x = 10 with window origin 3
// and viewport origin 100 lands at 107.
W32API BOOL SetViewportOrgEx(HDC hdc, int x, int y, LPPOINT old);
W32API BOOL GetViewportOrgEx(HDC hdc, LPPOINT origin);
W32API BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old);
W32API BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin);
W32API BOOL OffsetViewportOrgEx(HDC hdc, int dx, int dy, LPPOINT old);
W32API BOOL SetBrushOrgEx(HDC hdc, int x, int y, LPPOINT old);
W32API BOOL LPtoDP(HDC hdc, LPPOINT points, int count);
W32API BOOL DPtoLP(HDC hdc, LPPOINT points, int count);

// Clipping (rectangular regions).
W32API HRGN CreateRectRgn(int left, int top, int right, int bottom);
W32API HRGN CreateRectRgnIndirect(const RECT* rect);
// Takes the region in device units, while IntersectClipRect takes logical ones. A null region
// removes the clipping.
W32API int SelectClipRgn(HDC hdc, HRGN region);
W32API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom);
W32API int GetClipBox(HDC hdc, LPRECT rect);
W32API int GetRgnBox(HRGN region, LPRECT rect);
W32API BOOL PtVisible(HDC hdc, int x, int y);

// Lines and shapes.
W32API BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old);
// Leaves out the end point itself but makes it the current position, so joined segments do not
// draw the shared pixel twice, which matters with R2_XORPEN.
W32API BOOL LineTo(HDC hdc, int x, int y);
W32API BOOL GetCurrentPositionEx(HDC hdc, LPPOINT position);
W32API BOOL Polyline(HDC hdc, const POINT* points, int count);
W32API BOOL Polygon(HDC hdc, const POINT* points, int count);
// The right and bottom edges are exclusive: 0, 0, 10, 10 covers pixels 0 to 9.
W32API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
W32API BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
W32API int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
W32API int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
W32API BOOL InvertRect(HDC hdc, const RECT* rect);
// Has no source context, so only operations without a source make sense: PATCOPY, PATINVERT,
// DSTINVERT, BLACKNESS, WHITENESS.
W32API BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
W32API COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
W32API BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color);
W32API COLORREF GetPixel(HDC hdc, int x, int y);

// Block transfers.
W32API BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                   DWORD rop);
// Width or height of opposite sign in source and destination mirrors the picture along that axis.
W32API BOOL StretchBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                       int xSrc, int ySrc, int srcWidth, int srcHeight, DWORD rop);
// With constant alpha 128 and no AC_SRC_ALPHA, source 200 over destination 100 gives (200 * 128 +
// 100 * 127) / 255, about 150.
W32API BOOL AlphaBlend(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                       int xSrc, int ySrc, int srcWidth, int srcHeight, BLENDFUNCTION blend);
W32API BOOL GdiAlphaBlend(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                          int xSrc, int ySrc, int srcWidth, int srcHeight, BLENDFUNCTION blend);
W32API BOOL TransparentBlt(HDC dest, int xDest, int yDest, int destWidth, int destHeight, HDC src,
                           int xSrc, int ySrc, int srcWidth, int srcHeight, UINT transparent);

// Text.
W32API HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCWSTR face);
W32API HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR face);
W32API HFONT CreateFontIndirectW(const LOGFONTW* font);
W32API HFONT CreateFontIndirectA(const LOGFONTA* font);
W32API BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
W32API int GetTextFaceW(HDC hdc, int count, LPWSTR face);
// Needs a real character count; the -1 for null-terminated text is a convention of DrawText.
W32API BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int count, SIZE* size);
W32API BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size);
W32API BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int count);
W32API BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count);
W32API BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                        UINT count, const INT* dx);
W32API int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format);
W32API int DrawTextA(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format);

// The frame of a rectangle being dragged (MFC's CDC::DrawDragRect): the
// last frame, when given, is inverted away with its brush, then the new one
// is inverted in with `brush` (PATINVERT); `size` is the frame's thickness.
// A null brush inverts with the grey stock brush.
W32API void DrawDragRect(HDC hdc, const RECT* rect, SIZE size, const RECT* rectLast, SIZE sizeLast,
                         HBRUSH brush, HBRUSH brushLast);

}  // extern "C"

#ifdef UNICODE
// Plain text macros: they also rename any member or function of the same name in code that
// includes this header, so its declaration and its calls must be compiled with the same UNICODE
// setting.
#define CreateFont CreateFontW
#define CreateFontIndirect CreateFontIndirectW
#define GetObject GetObjectW
#define GetTextExtentPoint32 GetTextExtentPoint32W
#define TextOut TextOutW
#define DrawText DrawTextW
#define GetTextMetrics GetTextMetricsW
#define LOGFONT LOGFONTW
#define TEXTMETRIC TEXTMETRICW
#else
#define CreateFont CreateFontA
#define CreateFontIndirect CreateFontIndirectA
#define GetObject GetObjectA
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define TextOut TextOutA
#define DrawText DrawTextA
#define LOGFONT LOGFONTA
#endif

// Device contexts of windows and memory bitmaps: the drawing calls of
// owner-drawn controls and previews (pens, brushes, bitmaps, blits, text).
//
// On Windows this is the SDK. On Linux a window's device context draws into a
// 24-bit bitmap of the host's GDI engine, kept with the window; text has no
// rasteriser there, so TextOutW and ExtTextOutW are recorded with their
// arguments (host_user.h) and fonts report simple fixed metrics.
#pragma once

#include "platform/base.h"
#include "platform/gdi.h"
#include "platform/rops.h"

#include <cstddef>

#ifdef _WIN32

#include <windows.h>

#else  // Linux host

extern "C" {

// Four LONGs and two WORDs take 20 bytes; four bytes of padding put bmBits at 24 and the size at
// 32. This needs a 32-bit LONG, although long has 64 bits on 64-bit Linux.
typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  // Bytes from one row to the next, including padding, so step through rows with this and not with
  // the width. Five pixels at 24 bits use 15 bytes but take a 16-byte row.
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *PBITMAP, *LPBITMAP;

// Eleven LONGs take 44 bytes, four 16-bit WCHARs 8 and five BYTEs 5, which makes 57; alignment
// rounds it to 60. A four-byte wchar_t in place of WCHAR would break the layout.
typedef struct tagTEXTMETRICW {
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
} TEXTMETRICW, *PTEXTMETRICW, *LPTEXTMETRICW;

// The header of a device-independent bitmap (BITMAP resources start with it).
typedef struct tagBITMAPINFOHEADER {
  // Set to the header's own size, 40 here. Readers use it to tell header versions apart and to
  // find the colour table that follows.
  DWORD biSize;
  LONG biWidth;
  // A positive height means the rows are stored bottom-up, a negative one top-down; take the
  // absolute value before computing sizes.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  // May be zero for BI_RGB images. The size then follows from rows rounded up to four bytes: 10
  // pixels at 24 bits give 30 bytes, stored as 32, times the absolute height.
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero does not mean an empty palette: at 8 bits or fewer it stands for the full table, for
  // example 256 entries at 8 bits.
  DWORD biClrUsed;
  DWORD biClrImportant;
} BITMAPINFOHEADER, *PBITMAPINFOHEADER, *LPBITMAPINFOHEADER;
#define BI_RGB 0L

#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_NULL 5

// Indexes for GetStockObject. Brushes, pens and fonts share one number range, so the index alone
// decides which kind of handle comes back.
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
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

#define TRANSPARENT 1
#define OPAQUE 2
#define MM_TEXT 1
#define MM_LOMETRIC 2
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
// Colours occupy the low 24 bits of a COLORREF, so this value cannot be mistaken for a pixel that
// GetPixel read.
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
// The cast through LONG_PTR widens -1 to pointer size first, so all 64 bits of the handle are set.
// Testing a handle only against null misses this value.
#define HGDI_ERROR ((HANDLE)(LONG_PTR)-1)

// Pair each GetDC with ReleaseDC on the same window; DeleteDC is for contexts made by
// CreateCompatibleDC.
QZHOST_API HDC WINAPI GetDC(HWND hWnd);
QZHOST_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC);
QZHOST_API HDC WINAPI CreateCompatibleDC(HDC hdc);
QZHOST_API BOOL WINAPI DeleteDC(HDC hdc);
// Pass the window's context here: a fresh memory context holds a 1 by 1 monochrome bitmap in GDI,
// and a bitmap made compatible with it is monochrome too.
QZHOST_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy);
// Returns the object that was selected before. Keep it and select it back before deleting your own
// pen, brush or bitmap, since an object still selected into a context must not be deleted.
QZHOST_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
QZHOST_API BOOL WINAPI DeleteObject(HGDIOBJ ho);
QZHOST_API HGDIOBJ WINAPI GetStockObject(int i);
// c is the buffer size in bytes, and the handle's kind decides the record written, such as a
// BITMAP for a bitmap.
QZHOST_API int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv);
QZHOST_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color);
QZHOST_API HBRUSH WINAPI CreateSolidBrush(COLORREF color);
QZHOST_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf);
QZHOST_API HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                    DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                    DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                                    LPCWSTR pszFaceName);

QZHOST_API int WINAPI SetStretchBltMode(HDC hdc, int mode);
QZHOST_API int WINAPI GetStretchBltMode(HDC hdc);
QZHOST_API int WINAPI SetBkMode(HDC hdc, int mode);
QZHOST_API int WINAPI GetBkMode(HDC hdc);
QZHOST_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color);
QZHOST_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
QZHOST_API int WINAPI SetMapMode(HDC hdc, int iMode);
QZHOST_API int WINAPI GetMapMode(HDC hdc);

QZHOST_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);
QZHOST_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                  int ySrc, int wSrc, int hSrc, DWORD rop);
// GDI leaves out the right and bottom edges, so 0, 0, 10, 10 covers pixels 0 to 9 each way. The
// outline uses the selected pen and the inside the selected brush, while FillRect takes its brush
// as an argument.
QZHOST_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom);
QZHOST_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
// Sets the current position from which LineTo draws. LineTo moves it to its end point but leaves
// that pixel undrawn, so joined segments do not paint it twice.
QZHOST_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt);
QZHOST_API BOOL WINAPI LineTo(HDC hdc, int x, int y);
QZHOST_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y);

// c counts UTF-16 units, not bytes, and the text needs no terminator.
QZHOST_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c);
QZHOST_API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                                   const INT* lpDx);
QZHOST_API BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm);
QZHOST_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl);

// The font families installed in the system, one callback a family.
#define RASTER_FONTTYPE 0x0001
// These bits arrive in the DWORD argument of the enumeration callbacks, so test them with a mask.
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004
// The callback returns nonzero to go on to the next family and zero to stop. The LPARAM is the one
// given to EnumFontFamiliesW, which lets the callback reach its caller's state.
typedef int(CALLBACK* FONTENUMPROCW)(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM);
QZHOST_API int WINAPI EnumFontFamiliesW(HDC hdc, LPCWSTR lpLogfont, FONTENUMPROCW lpProc, LPARAM lParam);

typedef struct tagLOGFONTA {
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
  // Holds the terminator too, so a name has at most LF_FACESIZE - 1 bytes. Five LONGs and eight
  // BYTEs put it at offset 28, and 32 bytes of name end the record at 60.
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *PLOGFONTA, *LPLOGFONTA;

// Not interchangeable with the wide record: the four character fields are single bytes here, so
// tmItalic moves from offset 52 to 48 and the size is 53 rounded up to 56.
typedef struct tagTEXTMETRICA {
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
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
} TEXTMETRICA, *PTEXTMETRICA, *LPTEXTMETRICA;

typedef int(CALLBACK* FONTENUMPROCA)(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM);
QZHOST_API int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam);

// Font resources: a .FOT file naming a TrueType font file, and the fonts
// added for the session.
QZHOST_API BOOL WINAPI CreateScalableFontResourceA(DWORD fdwHidden, LPCSTR lpszFont, LPCSTR lpszFile, LPCSTR lpszPath);
QZHOST_API BOOL WINAPI CreateScalableFontResourceW(DWORD fdwHidden, LPCWSTR lpszFont, LPCWSTR lpszFile,
                                                   LPCWSTR lpszPath);
// Returns the number of fonts added, with zero for failure, so it is no BOOL to compare with TRUE.
// Undo it by calling the matching remove function with the same file name.
QZHOST_API int WINAPI AddFontResourceA(LPCSTR lpFileName);
QZHOST_API int WINAPI AddFontResourceW(LPCWSTR lpFileName);
QZHOST_API BOOL WINAPI RemoveFontResourceA(LPCSTR lpFileName);
QZHOST_API BOOL WINAPI RemoveFontResourceW(LPCWSTR lpFileName);

}  // extern "C"

#endif  // _WIN32

// Checked on both hosts, so the Linux declarations are held to the same sizes as the SDK's own
// records.
static_assert(sizeof(BITMAP) == 32, "BITMAP is 32 bytes");
static_assert(sizeof(TEXTMETRICW) == 60, "TEXTMETRICW is 60 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(sizeof(LOGFONTA) == 60, "LOGFONTA is 60 bytes");
static_assert(offsetof(LOGFONTA, lfFaceName) == 28, "LOGFONTA's face name is at 28");
static_assert(sizeof(TEXTMETRICA) == 56, "TEXTMETRICA is 56 bytes");

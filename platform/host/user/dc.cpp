// Device contexts and their objects: window and memory DCs, bitmaps (24-bit
// engine bitmaps of the host's GDI), pens, brushes and fonts, and the DC's
// drawing state.
#include "user/dc_internal.h"

#include "platform/kernel.h"

#include <algorithm>
#include <map>

namespace qzhost::user {
namespace {

// Keeps the tables that turn GDI handles into objects and device contexts, and carries out the GDI
// calls on them. Objects and DCs live in separate maps but draw their handles from one shared
// counter. Creation calls fill in a GdiObject and pass it to AddObject, which takes ownership. A
// window DC borrows the bitmap cached on its window, so releasing the DC leaves the pixels in
// place, while a memory DC owns a 1 x 1 bitmap that goes with it. Drawing code reaches pixels
// through LockTarget, which resolves the DC's bitmap handle on each call.
struct Tables {
  std::map<uintptr_t, std::unique_ptr<GdiObject>> objects;
  std::map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
  uintptr_t next = 0x20010;
};

// Created on first use and never freed, so the tables outlive the other statics at exit.
Tables& State() {
  static auto* tables = new Tables();
  return *tables;
}

// The counter only moves up (0x20010, 0x20014, ...), so a deleted handle is not handed out again:
// a stale one misses the lookup instead of reaching a newer object. Objects and DCs share it, so
// one value cannot name both.
uintptr_t NextHandle() {
  uintptr_t h = State().next;
  State().next += 4;
  return h;
}

// Builds a stock object the first time its index is asked for and returns the same one afterwards.
// An index out of range or without a case below gives null, and its slot stays empty.
GdiObject* StockObject(int i) {
  static GdiObject* stock[DEFAULT_GUI_FONT + 1] = {};
  if (i < 0 || i > DEFAULT_GUI_FONT) return nullptr;
  if (stock[i] == nullptr) {
    auto o = std::make_unique<GdiObject>();
    o->stock = true;
    switch (i) {
      case WHITE_BRUSH:
        o->kind = GdiKind::Brush;
        o->color = RGB(255, 255, 255);
        break;
      case LTGRAY_BRUSH:
        o->kind = GdiKind::Brush;
        o->color = RGB(192, 192, 192);
        break;
      case GRAY_BRUSH:
        o->kind = GdiKind::Brush;
        o->color = RGB(128, 128, 128);
        break;
      case DKGRAY_BRUSH:
        o->kind = GdiKind::Brush;
        o->color = RGB(64, 64, 64);
        break;
      case BLACK_BRUSH:
        o->kind = GdiKind::Brush;
        o->color = RGB(0, 0, 0);
        break;
      case NULL_BRUSH:
        o->kind = GdiKind::Brush;
        // A hollow brush is told apart by this flag alone; its colour keeps the default of 0,
        // which is also black.
        o->hollow = true;
        break;
      case WHITE_PEN:
        o->kind = GdiKind::Pen;
        o->color = RGB(255, 255, 255);
        break;
      case BLACK_PEN:
        o->kind = GdiKind::Pen;
        o->color = RGB(0, 0, 0);
        break;
      case NULL_PEN:
        o->kind = GdiKind::Pen;
        o->penStyle = PS_NULL;
        break;
      case SYSTEM_FONT:
      case DEFAULT_GUI_FONT:
        o->kind = GdiKind::Font;
        o->font.lfHeight = -12;
        o->font.lfWeight = FW_NORMAL;
        o->font.lfCharSet = DEFAULT_CHARSET;
        break;
      default:
        return nullptr;
    }
    uintptr_t h = NextHandle();
    o->handle = (HGDIOBJ)h;
    // The raw pointer is taken before the move gives ownership to the table. It stays valid
    // because DeleteObject leaves stock objects alone.
    stock[i] = o.get();
    State().objects[h] = std::move(o);
  }
  return stock[i];
}

}  // namespace

// Leaves the last error untouched on a miss, unlike FindDc; callers that want one set it
// themselves.
GdiObject* FindObject(HGDIOBJ h) {
  auto it = State().objects.find((uintptr_t)h);
  return it == State().objects.end() ? nullptr : it->second.get();
}

// Sets ERROR_INVALID_HANDLE on a miss, so callers can simply return their failure value. The
// pointer is good until the DC is released or deleted.
DeviceContext* FindDc(HDC hdc) {
  auto it = State().dcs.find((uintptr_t)hdc);
  if (it == State().dcs.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

// The handle is written into the object before the move, because the pointer is empty afterwards.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object) {
  uintptr_t h = NextHandle();
  object->handle = (HGDIOBJ)h;
  State().objects[h] = std::move(object);
  return (HGDIOBJ)h;
}

HBITMAP NewBitmap(LONG width, LONG height) {
  // Sizes below 1 are raised to 1, so a window with an empty client area still gets a surface: 0 x
  // 20 becomes 1 x 20.
  SIZEL size = {std::max<LONG>(width, 1), std::max<LONG>(height, 1)};
  HBITMAP surface = EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
  if (surface == nullptr) return nullptr;
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::Bitmap;
  o->surface = surface;
  o->width = size.cx;
  o->height = size.cy;
  // New bitmaps are white, as a window's background is.
  SURFOBJ* so = EngLockSurface((HSURF)surface);
  // If the lock fails, the bitmap is still registered, just not filled with white.
  if (so != nullptr) {
    RECTL all = {0, 0, size.cx, size.cy};
    EngEraseSurface(so, &all, 0xFFFFFF);
    EngUnlockSurface(so);
  }
  return (HBITMAP)AddObject(std::move(o));
}

// Gives null when the DC's bitmap handle no longer resolves, as for a window DC still held after
// DropWindowSurface. Callers must test for that before drawing.
SURFOBJ* LockTarget(DeviceContext* dc) {
  GdiObject* bitmap = FindObject(dc->bitmap);
  if (bitmap == nullptr || bitmap->kind != GdiKind::Bitmap) return nullptr;
  return EngLockSurface((HSURF)bitmap->surface);
}

// Discards the cached pixels; the next GetDC makes a white surface at the client size of that
// moment.
void DropWindowSurface(Window* w) {
  if (w->surface == nullptr) return;
  DeleteObject(w->surface);
  w->surface = nullptr;
}

}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API HDC WINAPI GetDC(HWND hWnd) {
  Window* w = Find(hWnd);
  if (w == nullptr) return nullptr;
  RECT client;
  GetClientRect(hWnd, &client);
  // The surface is made once and then shared by every later DC of the window, so drawing survives
  // ReleaseDC. A client rectangle starts at 0, 0, so right and bottom are the width and height.
  if (w->surface == nullptr) w->surface = NewBitmap(client.right, client.bottom);
  if (w->surface == nullptr) return nullptr;
  auto dc = std::make_unique<DeviceContext>();
  dc->window = hWnd;
  dc->bitmap = w->surface;
  uintptr_t h = NextHandle();
  State().dcs[h] = std::move(dc);
  return (HDC)h;
}

QZHOST_API int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  DeviceContext* dc = FindDc(hDC);
  // The null test matters: a memory DC has no window, so without it a null hWnd would match and
  // the DC would be erased here, leaking its own bitmap.
  if (dc == nullptr || dc->window == nullptr || dc->window != hWnd) return 0;
  State().dcs.erase((uintptr_t)hDC);
  return 1;
}

QZHOST_API HDC WINAPI CreateCompatibleDC(HDC hdc) {
  // A null hdc is accepted; any other value must name a live DC.
  if (hdc != nullptr && FindDc(hdc) == nullptr) return nullptr;
  auto dc = std::make_unique<DeviceContext>();
  // A memory DC starts with a 1 x 1 bitmap of its own.
  dc->bitmap = NewBitmap(1, 1);
  // Remembered separately because SelectObject replaces the bitmap field, and DeleteDC must still
  // find this one.
  dc->defaultBitmap = dc->bitmap;
  uintptr_t h = NextHandle();
  State().dcs[h] = std::move(dc);
  return (HDC)h;
}

QZHOST_API BOOL WINAPI DeleteDC(HDC hdc) {
  DeviceContext* dc = FindDc(hdc);
  // Window DCs are refused here; they end through ReleaseDC.
  if (dc == nullptr || dc->window != nullptr) return FALSE;
  HBITMAP own = dc->defaultBitmap;
  // The mark is cleared first, since DeleteObject refuses a bitmap that is still selected. This
  // frees a caller's bitmap for other DCs, and lets the DC's own bitmap be deleted below if it had
  // been selected back in.
  if (GdiObject* selected = FindObject(dc->bitmap)) selected->selectedInto = nullptr;
  State().dcs.erase((uintptr_t)hdc);
  if (own != nullptr) DeleteObject(own);
  return TRUE;
}

QZHOST_API HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (FindDc(hdc) == nullptr || cx < 0 || cy < 0) return nullptr;
  return NewBitmap(cx, cy);
}

QZHOST_API HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  DeviceContext* dc = FindDc(hdc);
  GdiObject* o = FindObject(h);
  if (dc == nullptr || o == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ old = nullptr;
  // The object's kind picks the slot to replace, and the previous handle is returned so that the
  // caller can restore it.
  switch (o->kind) {
    case GdiKind::Pen:
      old = dc->pen;
      dc->pen = h;
      break;
    case GdiKind::Brush:
      old = dc->brush;
      dc->brush = h;
      break;
    case GdiKind::Font:
      old = dc->font;
      dc->font = h;
      break;
    case GdiKind::Bitmap:
      // Only memory DCs take bitmaps, and a bitmap sits in one DC at a time.
      if (dc->window != nullptr || (o->selectedInto != nullptr && o->selectedInto != hdc)) return HGDI_ERROR;
      old = dc->bitmap;
      // The old bitmap is unmarked before the new one is marked, so selecting the same bitmap
      // again still ends with it marked.
      if (GdiObject* previous = FindObject(old)) previous->selectedInto = nullptr;
      dc->bitmap = (HBITMAP)h;
      o->selectedInto = hdc;
      break;
  }
  return old;
}

QZHOST_API BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  GdiObject* o = FindObject(ho);
  if (o == nullptr) return FALSE;
  // Reports success without deleting, because stock objects are shared and StockObject keeps
  // pointers to them.
  if (o->stock) return TRUE;
  // A bitmap selected into a DC stays until it is selected out.
  if (o->kind == GdiKind::Bitmap && o->selectedInto != nullptr) return FALSE;
  // The engine surface is released before the record that holds its handle goes away.
  if (o->surface != nullptr) EngDeleteSurface((HSURF)o->surface);
  State().objects.erase((uintptr_t)ho);
  return TRUE;
}

QZHOST_API HGDIOBJ WINAPI GetStockObject(int i) {
  GdiObject* o = StockObject(i);
  return o == nullptr ? nullptr : o->handle;
}

QZHOST_API int WINAPI GetObjectW(HANDLE h, int c, LPVOID pv) {
  GdiObject* o = FindObject(h);
  if (o == nullptr) return 0;
  switch (o->kind) {
    case GdiKind::Bitmap: {
      // With a null buffer the call only reports the size needed; a buffer that is too small gets
      // nothing.
      if (pv == nullptr) return (int)sizeof(BITMAP);
      if (c < (int)sizeof(BITMAP)) return 0;
      BITMAP bm = {};
      bm.bmWidth = o->width;
      bm.bmHeight = o->height;
      // Rows are rounded up to 16 bits. A width of 5 needs 120 bits: (120 + 15) / 16 = 8 words, so
      // 16 bytes for 15 bytes of pixels.
      bm.bmWidthBytes = ((o->width * 24 + 15) / 16) * 2;
      bm.bmPlanes = 1;
      bm.bmBitsPixel = 24;
      *(BITMAP*)pv = bm;
      return (int)sizeof(BITMAP);
    }
    case GdiKind::Font:
      if (pv == nullptr) return (int)sizeof(LOGFONTW);
      if (c < (int)sizeof(LOGFONTW)) return 0;
      *(LOGFONTW*)pv = o->font;
      return (int)sizeof(LOGFONTW);
    default:
      return 0;
  }
}

QZHOST_API HPEN WINAPI CreatePen(int iStyle, int cWidth, COLORREF color) {
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::Pen;
  o->penStyle = iStyle;
  o->penWidth = cWidth;
  o->color = color;
  return (HPEN)AddObject(std::move(o));
}

QZHOST_API HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::Brush;
  // The top byte is dropped, leaving plain red, green and blue.
  o->color = color & 0xFFFFFF;
  return (HBRUSH)AddObject(std::move(o));
}

QZHOST_API HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (lplf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::Font;
  o->font = *lplf;
  // The caller's face name may fill the whole array, so the last unit is forced to zero.
  o->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return (HFONT)AddObject(std::move(o));
}

QZHOST_API HFONT WINAPI CreateFontW(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                                    DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                                    DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                                    LPCWSTR pszFaceName) {
  LOGFONTW lf = {};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = (BYTE)bItalic;
  lf.lfUnderline = (BYTE)bUnderline;
  lf.lfStrikeOut = (BYTE)bStrikeOut;
  lf.lfCharSet = (BYTE)iCharSet;
  lf.lfOutPrecision = (BYTE)iOutPrecision;
  lf.lfClipPrecision = (BYTE)iClipPrecision;
  lf.lfQuality = (BYTE)iQuality;
  lf.lfPitchAndFamily = (BYTE)iPitchAndFamily;
  // Copies at most LF_FACESIZE - 1 units. The structure starts zeroed, so the name stays
  // terminated, and a null name leaves it empty.
  for (int i = 0; pszFaceName != nullptr && i < LF_FACESIZE - 1 && pszFaceName[i] != 0; ++i) {
    lf.lfFaceName[i] = pszFaceName[i];
  }
  return CreateFontIndirectW(&lf);
}

QZHOST_API int WINAPI SetStretchBltMode(HDC hdc, int mode) {
  DeviceContext* dc = FindDc(hdc);
  // Valid modes start at 1, so a return of 0 can only mean failure.
  if (dc == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int old = dc->stretchMode;
  dc->stretchMode = mode;
  return old;
}

QZHOST_API int WINAPI GetStretchBltMode(HDC hdc) {
  DeviceContext* dc = FindDc(hdc);
  return dc == nullptr ? 0 : dc->stretchMode;
}

QZHOST_API int WINAPI SetBkMode(HDC hdc, int mode) {
  DeviceContext* dc = FindDc(hdc);
  if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = dc->backMode;
  dc->backMode = mode;
  return old;
}

QZHOST_API int WINAPI GetBkMode(HDC hdc) {
  DeviceContext* dc = FindDc(hdc);
  return dc == nullptr ? 0 : dc->backMode;
}

QZHOST_API COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = FindDc(hdc);
  if (dc == nullptr) return CLR_INVALID;
  COLORREF old = dc->backColor;
  // Stored colours have a zero top byte, so an old colour returned later cannot be mistaken for
  // CLR_INVALID.
  dc->backColor = color & 0xFFFFFF;
  return old;
}

QZHOST_API COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
  DeviceContext* dc = FindDc(hdc);
  if (dc == nullptr) return CLR_INVALID;
  COLORREF old = dc->textColor;
  dc->textColor = color & 0xFFFFFF;
  return old;
}

QZHOST_API int WINAPI SetMapMode(HDC hdc, int iMode) {
  DeviceContext* dc = FindDc(hdc);
  // Only MM_TEXT is drawn: one logical unit is one pixel.
  if (dc == nullptr || iMode != MM_TEXT) return 0;
  int old = dc->mapMode;
  dc->mapMode = iMode;
  return old;
}

QZHOST_API int WINAPI GetMapMode(HDC hdc) {
  DeviceContext* dc = FindDc(hdc);
  return dc == nullptr ? 0 : dc->mapMode;
}

}  // extern "C"

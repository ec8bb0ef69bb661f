// Drawing into device contexts through the host's GDI engine: fills,
// rectangles, pen lines, blits and stretches, pixels.
#include "user/dc_internal.h"

#include "platform/host_gdi.h"

#include <algorithm>
#include <cstdlib>

namespace qzhost::user {
namespace {

// Looks up a device context, locks the host surface behind it, paints there with the context's pen
// or brush and unlocks the surface before returning. FillSurfaceRect is where fills, dotted,
// dashed and wide lines and single pixels end up, and it cuts them to the surface; thin solid
// lines and copies go to the engine with a clip of their own. The current position lives in the
// device context: MoveToEx sets it, LineTo starts from it and moves it on. BitBlt and UiPixel are
// thin layers over StretchBlt and GetPixel.
GdiObject* Pen(DeviceContext* dc) {
  GdiObject* o = FindObject(dc->pen);
  return o != nullptr ? o : FindObject(GetStockObject(BLACK_PEN));
}

// Falls back to the white stock brush when the context's handle finds no object, so Rectangle uses
// the result without a null check.
GdiObject* Brush(DeviceContext* dc) {
  GdiObject* o = FindObject(dc->brush);
  return o != nullptr ? o : FindObject(GetStockObject(WHITE_BRUSH));
}

void PlotPixel(SURFOBJ* so, LONG x, LONG y, COLORREF color) { FillSurfaceRect(so, {x, y, x + 1, y + 1}, color); }

// A pen line from one point to the other, the end point excluded. Dotted
// pens draw three pixels and skip three, as GDI's cosmetic PS_DOT does.
void PenLine(SURFOBJ* so, GdiObject* pen, POINT from, POINT to) {
  if (pen->penStyle == PS_NULL || (from.x == to.x && from.y == to.y)) return;
  if (pen->penStyle == PS_SOLID && pen->penWidth <= 1) {
    BRUSHOBJ* brush = QzHostCreateSolidBrush(PixelOf(pen->color), pen->color);
    // The bounds exclude their right and bottom edges, hence the + 1: a line from (5,3) to (2,3)
    // gives {2, 3, 6, 4}.
    RECTL bounds = {std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                    std::max(from.y, to.y) + 1};
    CLIPOBJ* clip = nullptr;
    RECTL all = {0, 0, so->sizlBitmap.cx, so->sizlBitmap.cy};
    clip = QzHostCreateClip(DC_RECT, &all, 1);
    EngLineTo(so, clip, brush, from.x, from.y, to.x, to.y, &bounds, R2_COPYPEN);
    QzHostDeleteClip(clip);
    QzHostDeleteBrush(brush);
    return;
  }
  // Integer Bresenham stepping, with dy kept negative so that one error term serves both axes.
  // From (0,0) to (4,2) it starts with err = 2 and visits (0,0), (1,1), (2,1) and (3,2), then
  // stops on reaching the end point without drawing it.
  LONG dx = std::labs(to.x - from.x), dy = -std::labs(to.y - from.y);
  LONG sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
  LONG err = dx + dy, x = from.x, y = from.y;
  for (int k = 0; !(x == to.x && y == to.y); ++k) {
    // k counts steps along the line, not drawn pixels, so the pattern starts anew with each call:
    // a dotted pen draws at k = 0 to 2 and skips 3 to 5, a dashed one draws 18 steps and skips 6.
    bool on = pen->penStyle == PS_DOT ? (k % 6) < 3 : pen->penStyle == PS_DASH ? (k % 24) < 18 : true;
    if (on) {
      LONG w = std::max(1, pen->penWidth);
      // A square of side w around the point; for an even width the extra pixel falls to the right
      // and below. Width 3 covers x - 1 to x + 1, width 4 covers x - 1 to x + 2.
      FillSurfaceRect(so, {x - (w - 1) / 2, y - (w - 1) / 2, x - (w - 1) / 2 + w, y - (w - 1) / 2 + w}, pen->color);
    }
    LONG e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

}  // namespace

// Cuts the rectangle to the surface before calling the engine, since no clip object is passed.
// Callers may therefore hand in coordinates partly or wholly outside; an empty or inverted
// rectangle draws nothing.
void FillSurfaceRect(SURFOBJ* so, RECTL r, COLORREF color) {
  r.left = std::max<LONG>(r.left, 0);
  r.top = std::max<LONG>(r.top, 0);
  r.right = std::min<LONG>(r.right, so->sizlBitmap.cx);
  r.bottom = std::min<LONG>(r.bottom, so->sizlBitmap.cy);
  if (r.left >= r.right || r.top >= r.bottom) return;
  BRUSHOBJ* brush = QzHostCreateSolidBrush(PixelOf(color), color);
  POINTL origin = {0, 0};
  EngBitBlt(so, nullptr, nullptr, nullptr, nullptr, &r, nullptr, nullptr, brush, &origin, 0xF0F0);
  QzHostDeleteBrush(brush);
}

}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  DeviceContext* dc = FindDc(hDC);
  GdiObject* brush = FindObject(hbr);
  if (dc == nullptr || lprc == nullptr || brush == nullptr || brush->kind != GdiKind::Brush) return 0;
  SURFOBJ* so = LockTarget(dc);
  if (so == nullptr) return 0;
  // A hollow brush paints nothing, yet the call still reports success.
  if (!brush->hollow) FillSurfaceRect(so, {lprc->left, lprc->top, lprc->right, lprc->bottom}, brush->color);
  EngUnlockSurface(so);
  return 1;
}

QZHOST_API BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = FindDc(hdc);
  if (dc == nullptr) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  SURFOBJ* so = LockTarget(dc);
  if (so == nullptr) return FALSE;
  GdiObject* brush = Brush(dc);
  GdiObject* pen = Pen(dc);
  bool outline = pen->penStyle != PS_NULL;
  // The outline lies inside the rectangle, which excludes its right and bottom.
  if (!brush->hollow) {
    RECTL inner = {left, top, right, bottom};
    // The fill leaves a one-pixel border for the outline. With a null pen it covers the full
    // rectangle instead.
    if (outline) inner = {left + 1, top + 1, right - 1, bottom - 1};
    FillSurfaceRect(so, inner, brush->color);
  }
  if (outline && right - left >= 1 && bottom - top >= 1) {
    // The sides run round the rectangle, each leaving out its end point, which the next side draws
    // as its start.
    POINT corners[5] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
    for (int i = 0; i < 4; ++i) PenLine(so, pen, corners[i], corners[i + 1]);
    // For a rectangle of one by one pixel all four sides have equal end points and draw nothing,
    // so this pixel is the whole outline.
    PlotPixel(so, left, top, pen->color);
  }
  EngUnlockSurface(so);
  return TRUE;
}

QZHOST_API BOOL WINAPI MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  DeviceContext* dc = FindDc(hdc);
  if (dc == nullptr) return FALSE;
  if (lppt != nullptr) *lppt = dc->position;
  dc->position = {x, y};
  return TRUE;
}

QZHOST_API BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = FindDc(hdc);
  if (dc == nullptr) return FALSE;
  SURFOBJ* so = LockTarget(dc);
  if (so == nullptr) return FALSE;
  // The end point stays undrawn; a following LineTo starts there and draws it. The position moves
  // on after the drawing, and stays as it was if the surface can't be locked.
  PenLine(so, Pen(dc), dc->position, {x, y});
  EngUnlockSurface(so);
  dc->position = {x, y};
  return TRUE;
}

QZHOST_API BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                                  int ySrc, int wSrc, int hSrc, DWORD rop) {
  DeviceContext* dst = FindDc(hdcDest);
  if (dst == nullptr) return FALSE;
  // Only copies need a source; the other raster operations of the
  // previews are fills.
  if (rop == BLACKNESS || rop == WHITENESS) {
    SURFOBJ* so = LockTarget(dst);
    if (so == nullptr) return FALSE;
    FillSurfaceRect(so, {xDest, yDest, xDest + wDest, yDest + hDest},
                    rop == BLACKNESS ? RGB(0, 0, 0) : RGB(255, 255, 255));
    EngUnlockSurface(so);
    return TRUE;
  }
  DeviceContext* src = FindDc(hdcSrc);
  // Compares just the operation byte of rop, so SRCCOPY combined with flags outside that byte,
  // such as CAPTUREBLT, is still taken as a copy.
  if (src == nullptr || (rop & 0xFF0000) != (SRCCOPY & 0xFF0000)) return FALSE;
  if (wDest == 0 || hDest == 0 || wSrc == 0 || hSrc == 0) return TRUE;
  SURFOBJ* to = LockTarget(dst);
  SURFOBJ* from = LockTarget(src);
  BOOL ok = FALSE;
  // Either lock can fail alone, so the copy needs both, and the unlocks below test each one
  // separately.
  if (to != nullptr && from != nullptr) {
    RECTL destRect = {xDest, yDest, xDest + wDest, yDest + hDest};
    RECTL srcRect = {xSrc, ySrc, xSrc + wSrc, ySrc + hSrc};
    RECTL all = {0, 0, to->sizlBitmap.cx, to->sizlBitmap.cy};
    CLIPOBJ* clip = QzHostCreateClip(DC_RECT, &all, 1);
    // Equal sizes need no scaling, and the plain blit takes a source origin where the stretch
    // takes a whole source rectangle.
    if (wDest == wSrc && hDest == hSrc) {
      POINTL srcOrigin = {xSrc, ySrc};
      ok = EngBitBlt(to, from, nullptr, clip, nullptr, &destRect, &srcOrigin, nullptr, nullptr, nullptr, kRop4SrcCopy);
    } else {
      ok =
          EngStretchBlt(to, from, nullptr, clip, nullptr, nullptr, nullptr, &destRect, &srcRect, nullptr, COLORONCOLOR);
    }
    QzHostDeleteClip(clip);
  }
  if (from != nullptr) EngUnlockSurface(from);
  if (to != nullptr) EngUnlockSurface(to);
  return ok;
}

// Passes the same extent for source and destination, which leads StretchBlt to its unscaled copy.
// With BLACKNESS or WHITENESS hdcSrc is not looked at and may be null.
QZHOST_API BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

QZHOST_API COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = FindDc(hdc);
  if (dc == nullptr) return CLR_INVALID;
  SURFOBJ* so = LockTarget(dc);
  if (so == nullptr) return CLR_INVALID;
  COLORREF result = CLR_INVALID;
  if (x >= 0 && y >= 0 && x < so->sizlBitmap.cx && y < so->sizlBitmap.cy) {
    // Rows are lDelta bytes apart and pixels three bytes, blue first. The signed casts keep the
    // offset right if lDelta is negative; pixel (2,1) lies at lDelta + 6.
    const BYTE* p = (const BYTE*)so->pvScan0 + (ptrdiff_t)y * so->lDelta + (ptrdiff_t)x * 3;
    result = RGB(p[2], p[1], p[0]);
  }
  EngUnlockSurface(so);
  return result;
}

}  // extern "C"

namespace qzhost {

QZHOST_API COLORREF UiPixel(HWND window, int x, int y) {
  // Tested first because GetDC with a null window would give the screen's context rather than
  // fail.
  if (user::Peek(window) == nullptr) return CLR_INVALID;
  HDC dc = GetDC(window);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return c;
}

}  // namespace qzhost

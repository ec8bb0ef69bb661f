// Device contexts and GDI objects of the headless windows (not exported).
#pragma once

#include "platform/ddi.h"
#include "user/user_internal.h"

#include <memory>

namespace qzhost::user {

enum class GdiKind { Pen, Brush, Font, Bitmap };

struct GdiObject {
  HGDIOBJ handle = nullptr;
  GdiKind kind = GdiKind::Brush;
  bool stock = false;
  COLORREF color = 0;   // pens and brushes
  bool hollow = false;  // NULL_BRUSH
  int penStyle = PS_SOLID;
  int penWidth = 1;
  LOGFONTW font = {};
  HBITMAP surface = nullptr;  // the engine bitmap of a bitmap object
  LONG width = 0;
  LONG height = 0;
  HDC selectedInto = nullptr;
};

struct DeviceContext {
  HWND window = nullptr;  // NULL for memory DCs
  HBITMAP bitmap = nullptr;
  HBITMAP defaultBitmap = nullptr;  // the memory DC's own 1 x 1 bitmap
  HGDIOBJ pen = nullptr;            // NULL: the stock black pen
  HGDIOBJ brush = nullptr;          // NULL: the stock white brush
  HGDIOBJ font = nullptr;           // NULL: the system font
  POINT position = {0, 0};
  int stretchMode = BLACKONWHITE;
  int backMode = OPAQUE;
  COLORREF backColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  int mapMode = MM_TEXT;
};

GdiObject* FindObject(HGDIOBJ h);
DeviceContext* FindDc(HDC hdc);
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object);
// A white 24-bit bitmap object.
HBITMAP NewBitmap(LONG width, LONG height);
// The surface the DC draws into, locked; unlock with EngUnlockSurface.
SURFOBJ* LockTarget(DeviceContext* dc);
// The engine's pixel value of a colour in a 24-bit bitmap (blue first).
inline ULONG PixelOf(COLORREF rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }
inline COLORREF ColorOf(ULONG pixel) { return PixelOf((COLORREF)pixel); }
// Fills a rectangle (exclusive right and bottom) with a colour, clipped to
// the surface.
void FillSurfaceRect(SURFOBJ* so, RECTL r, COLORREF color);

}  // namespace qzhost::user

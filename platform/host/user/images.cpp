// Bitmaps, cursors and icons of modules and of the system.
#include "user/dc_internal.h"

#include "platform/kernel.h"
#include "platform/module.h"

#include <cstring>

namespace qzhost::user {
namespace {

// Turns bitmap resources into 24-bit bitmaps, hands out handles for cursors and icons, and answers
// for system colours and metrics. LoadBitmapW finds the resource and BitmapFromDib checks its
// header and sizes before converting it pixel by pixel through DibPixel. System cursors and icons
// are plain numbers above a common base, with no object behind them. The current cursor is a
// single value shared by SetCursor, GetCursor and UiCursorId, which turns it back into its number.
HCURSOR& CurrentCursor() {
  static HCURSOR cursor = nullptr;
  return cursor;
}

// System cursors are handles that carry their IDC_ number.
constexpr uintptr_t kSystemCursorBase = 0x7F000000;

// The colour of pixel x of a DIB row of bpp bits (1, 4, 8: palette indexes).
COLORREF DibPixel(const BYTE* row, LONG x, int bpp, const RGBQUAD* palette, DWORD colors) {
  DWORD index = 0;
  switch (bpp) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      index = (row[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    case 4:
      // Two pixels share a byte, the even x in its high half.
      index = (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
      break;
    case 8:
      index = row[x];
      break;
    case 24:
      return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    case 32:
      return RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    default:
      return 0;
  }
  // An index past the colour table gives black instead of reading beyond the palette.
  if (index >= colors) return 0;
  return RGB(palette[index].rgbRed, palette[index].rgbGreen, palette[index].rgbBlue);
}

}  // namespace

// A BITMAP resource (a DIB without its file header) as a 24-bit bitmap.
HBITMAP BitmapFromDib(const BYTE* data, DWORD size) {
  if (size < sizeof(BITMAPINFOHEADER)) return nullptr;
  BITMAPINFOHEADER bih;
  // Copied out so that the header can be read whatever the alignment of data.
  memcpy(&bih, data, sizeof bih);
  int bpp = bih.biBitCount;
  // Accepts uncompressed images of bounded size. The lower limit on the height also makes its
  // negation below free of overflow, and biSize must fit in the data since it is used as an
  // offset.
  if (bih.biSize < sizeof(BITMAPINFOHEADER) || bih.biSize > size || bih.biCompression != BI_RGB || bih.biWidth <= 0 ||
      bih.biHeight == 0 || bih.biWidth > 16384 || bih.biHeight > 16384 || bih.biHeight < -16384 ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32)) {
    return nullptr;
  }
  // A biClrUsed of 0 means a full table, such as 16 entries at 4 bits. Depths above 8 bits get no
  // palette here.
  DWORD colors = bpp <= 8 ? (bih.biClrUsed != 0 ? bih.biClrUsed : (1u << bpp)) : 0;
  if (colors > 256) return nullptr;
  LONG width = bih.biWidth;
  LONG height = bih.biHeight < 0 ? -bih.biHeight : bih.biHeight;
  // Rows are padded to a multiple of four bytes: 5 pixels at 24 bits are 120 bits, which gives 16
  // bytes.
  size_t stride = (((size_t)width * (size_t)bpp + 31) / 32) * 4;
  size_t bitsAt = bih.biSize + (size_t)colors * sizeof(RGBQUAD);
  // bitsAt is compared first, because size - bitsAt is unsigned and would wrap round if bitsAt
  // were larger.
  if (bitsAt > size || stride * (size_t)height > size - bitsAt) return nullptr;
  const RGBQUAD* palette = (const RGBQUAD*)(data + bih.biSize);
  HBITMAP bitmap = NewBitmap(width, height);
  GdiObject* o = FindObject(bitmap);
  if (o == nullptr) return nullptr;
  SURFOBJ* so = EngLockSurface((HSURF)o->surface);
  if (so == nullptr) {
    // The new bitmap has no other owner yet, so it must be deleted on this way out.
    DeleteObject(bitmap);
    return nullptr;
  }
  for (LONG y = 0; y < height; ++y) {
    // Bottom-up unless the height is negative.
    LONG srcRow = bih.biHeight > 0 ? height - 1 - y : y;
    const BYTE* row = data + bitsAt + stride * (size_t)srcRow;
    BYTE* out = (BYTE*)so->pvScan0 + (ptrdiff_t)y * so->lDelta;
    for (LONG x = 0; x < width; ++x) {
      COLORREF c = DibPixel(row, x, bpp, palette, colors);
      // The surface stores blue first, the order GetPixel reads back.
      out[x * 3] = GetBValue(c);
      out[x * 3 + 1] = GetGValue(c);
      out[x * 3 + 2] = GetRValue(c);
    }
  }
  EngUnlockSurface(so);
  return bitmap;
}

}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  if (hInstance == nullptr) {
    // The system's predefined bitmaps are not part of this host.
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HRSRC found = FindResourceW(hInstance, lpBitmapName, RT_BITMAP);
  if (found == nullptr) return nullptr;
  const BYTE* data = (const BYTE*)LockResource(LoadResource(hInstance, found));
  HBITMAP bitmap = data == nullptr ? nullptr : BitmapFromDib(data, SizeofResource(hInstance, found));
  // Marks a resource that was found but could not be turned into a bitmap; if loading itself
  // failed, the error is left as it was.
  if (bitmap == nullptr && data != nullptr) SetLastError(ERROR_INVALID_DATA);
  return bitmap;
}

QZHOST_API HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName) {
  if (hInstance == nullptr && IS_INTRESOURCE(lpCursorName)) {
    WORD id = (WORD)(ULONG_PTR)lpCursorName;
    // Only these four numbers are known; any other number, and any cursor of a module, fails with
    // the error below.
    if (id == 32512 || id == 32513 || id == 32514 || id == 32650) return (HCURSOR)(kSystemCursorBase + id);
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

QZHOST_API HCURSOR WINAPI SetCursor(HCURSOR hCursor) {
  HCURSOR old = CurrentCursor();
  CurrentCursor() = hCursor;
  return old;
}

QZHOST_API HCURSOR WINAPI GetCursor() { return CurrentCursor(); }

QZHOST_API HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  if (hInstance == nullptr) {
    if (IS_INTRESOURCE(lpIconName) && (ULONG_PTR)lpIconName >= 32512 && (ULONG_PTR)lpIconName <= 32517) {
      // Icons sit 0x10000 above the cursors. A cursor number fits in 16 bits, so the two ranges
      // can't meet and UiCursorId reports 0 for an icon handle.
      return (HICON)(kSystemCursorBase + 0x10000 + (ULONG_PTR)lpIconName);
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // An icon of a module is its icon group resource.
  HRSRC group = FindResourceW(hInstance, lpIconName, RT_GROUP_ICON);
  return group == nullptr ? nullptr : (HICON)LoadResource(hInstance, group);
}

QZHOST_API int WINAPI GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    default:
      return 0;
  }
}

QZHOST_API BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return FALSE;
}

QZHOST_API DWORD WINAPI GetSysColor(int nIndex) {
  switch (nIndex) {
    case COLOR_WINDOW:
      return RGB(255, 255, 255);
    case COLOR_WINDOWTEXT:
      return RGB(0, 0, 0);
    case COLOR_BTNFACE:
      return RGB(240, 240, 240);
    default:
      return RGB(192, 192, 192);
  }
}

// Each brush is made on first use and kept, so later calls with the same index return the same
// handle. It is marked as stock and takes its colour from GetSysColor, including the grey default.
QZHOST_API HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  static HBRUSH brushes[32] = {};
  if (nIndex < 0 || nIndex >= 32) return nullptr;
  if (brushes[nIndex] == nullptr) {
    auto o = std::make_unique<GdiObject>();
    o->kind = GdiKind::Brush;
    o->stock = true;
    o->color = GetSysColor(nIndex);
    brushes[nIndex] = (HBRUSH)AddObject(std::move(o));
  }
  return brushes[nIndex];
}

}  // extern "C"

namespace qzhost {

QZHOST_API int UiCursorId() {
  uintptr_t h = (uintptr_t)CurrentCursor();
  // Null, the bare base and handles outside the cursor range all give 0.
  return h > kSystemCursorBase && h < kSystemCursorBase + 0x10000 ? (int)(h - kSystemCursorBase) : 0;
}

}  // namespace qzhost

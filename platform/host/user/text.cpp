// Text in device contexts. No font rasteriser draws on this host: TextOutW
// and ExtTextOutW paint only their opaque background and are recorded with
// their arguments; fonts report metrics from their LOGFONT (a half-width
// character is half the height wide, a full-width one the height).
#include "user/dc_internal.h"

#include <vector>

namespace qzhost::user {
namespace {

// Turns text output into a background fill plus a log entry, and text measurement into arithmetic
// on the selected LOGFONT. TextOutW forwards to ExtTextOutW, which finds the context, fills
// through the locked surface, unlocks it and then appends to one process-wide list. The fill and
// the two measuring calls share the same height and width helpers, so a measured string matches
// its painted cell. UiTextCalls returns a reference to the live list, which ClearTextCalls
// empties.
std::vector<UiTextCall>& Calls() {
  static auto* calls = new std::vector<UiTextCall>();
  return *calls;
}

// Falls back to the stock system font when the context's handle is unknown or names an object that
// is not a font.
LOGFONTW FontOf(DeviceContext* dc) {
  GdiObject* o = FindObject(dc->font);
  if (o == nullptr || o->kind != GdiKind::Font) o = FindObject(GetStockObject(SYSTEM_FONT));
  return o->font;
}

// The sign is dropped, so -12 and 12 both give 12; a height of 0 becomes 16.
LONG HeightOf(const LOGFONTW& lf) {
  LONG h = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
  return h == 0 ? 16 : h;
}

// Without an explicit width, half the height is taken, rounded up: height 15 gives (15 + 1) / 2 =
// 8.
LONG AverageWidth(const LOGFONTW& lf) { return lf.lfWidth > 0 ? lf.lfWidth : (HeightOf(lf) + 1) / 2; }

bool IsHalfWidth(WCHAR c) { return c < 0x0100 || (c >= 0xFF61 && c <= 0xFF9F); }

// Proportional faces set narrow letters in half their cell.
bool IsNarrow(WCHAR c) { return c == u'i' || c == u'j' || c == u'l' || c == u'.' || c == u',' || c == u'!'; }

// With height 16 and no explicit width the cell is 8: a full-width character takes 16, and an 'i'
// takes 4 under variable pitch but 8 otherwise.
LONG CharWidth(const LOGFONTW& lf, WCHAR c) {
  LONG cell = AverageWidth(lf);
  LONG w = IsHalfWidth(c) ? cell : 2 * cell;
  if ((lf.lfPitchAndFamily & 3) == VARIABLE_PITCH && IsNarrow(c)) w = (cell + 1) / 2;
  return w;
}

SIZE Extent(const LOGFONTW& lf, const WCHAR* text, int count) {
  SIZE s = {0, HeightOf(lf)};
  for (int i = 0; i < count; ++i) s.cx += CharWidth(lf, text[i]);
  return s;
}

void RecordText(DeviceContext* dc, int x, int y, UINT options, const RECT* rect, const WCHAR* text, int count) {
  LOGFONTW lf = FontOf(dc);
  UiTextCall call;
  call.window = dc->window;
  call.x = x;
  call.y = y;
  call.options = options;
  if (rect != nullptr) call.rect = *rect;
  if (text != nullptr && count > 0) call.text.assign(text, (size_t)count);
  call.face = lf.lfFaceName;
  // The raw signed lfHeight is recorded, not the normalised value of HeightOf, so a test sees what
  // the caller asked for.
  call.height = lf.lfHeight;
  call.textColor = dc->textColor;
  call.backColor = dc->backColor;
  call.backMode = dc->backMode;
  Calls().push_back(std::move(call));
}

}  // namespace

void ClearTextCalls() { Calls().clear(); }

}  // namespace qzhost::user

using namespace qzhost;
using namespace qzhost::user;

extern "C" {

QZHOST_API BOOL WINAPI ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* lprect, LPCWSTR lpString, UINT c,
                                   const INT* lpDx) {
  DeviceContext* dc = FindDc(hdc);
  // A null string is accepted only with a count of 0, which allows a call that just fills its
  // rectangle. Failures return before anything is recorded.
  if (dc == nullptr || (c > 0 && lpString == nullptr)) return FALSE;
  SURFOBJ* so = LockTarget(dc);
  if (so == nullptr) return FALSE;
  if ((options & ETO_OPAQUE) && lprect != nullptr) {
    FillSurfaceRect(so, {lprect->left, lprect->top, lprect->right, lprect->bottom}, dc->backColor);
  } else if (dc->backMode == OPAQUE && c > 0) {
    SIZE s = Extent(FontOf(dc), lpString, (int)c);
    RECTL cell = {x, y, x + s.cx, y + s.cy};
    // The cell is cut to the rectangle: a cell from 0 to 40 and a rectangle from 10 to 30 leave 10
    // to 30.
    if ((options & ETO_CLIPPED) && lprect != nullptr) {
      cell.left = std::max<LONG>(cell.left, lprect->left);
      cell.top = std::max<LONG>(cell.top, lprect->top);
      cell.right = std::min<LONG>(cell.right, lprect->right);
      cell.bottom = std::min<LONG>(cell.bottom, lprect->bottom);
    }
    FillSurfaceRect(so, cell, dc->backColor);
  }
  EngUnlockSurface(so);
  RecordText(dc, x, y, options, lprect, lpString, (int)c);
  return TRUE;
}

QZHOST_API BOOL WINAPI TextOutW(HDC hdc, int x, int y, LPCWSTR lpString, int c) {
  // Tested before the cast to UINT, which would turn -1 into a huge count.
  if (c < 0) return FALSE;
  return ExtTextOutW(hdc, x, y, 0, nullptr, lpString, (UINT)c, nullptr);
}

QZHOST_API BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  DeviceContext* dc = FindDc(hdc);
  if (dc == nullptr || lptm == nullptr) return FALSE;
  LOGFONTW lf = FontOf(dc);
  TEXTMETRICW tm = {};
  tm.tmHeight = HeightOf(lf);
  // Height 16 gives 64 / 5 = 12 for the ascent and leaves 4 for the descent, so the two add up to
  // the height despite the rounding.
  tm.tmAscent = tm.tmHeight * 4 / 5;
  tm.tmDescent = tm.tmHeight - tm.tmAscent;
  tm.tmAveCharWidth = AverageWidth(lf);
  tm.tmMaxCharWidth = 2 * tm.tmAveCharWidth;
  tm.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFFFC;
  tm.tmDefaultChar = 0x30FB;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = lf.lfItalic;
  tm.tmUnderlined = lf.lfUnderline;
  tm.tmStruckOut = lf.lfStrikeOut;
  // The low bit set means a variable pitch, as in the SDK's TMPF_FIXED_PITCH.
  tm.tmPitchAndFamily = (BYTE)(((lf.lfPitchAndFamily & 3) == FIXED_PITCH ? 0 : 1) | (lf.lfPitchAndFamily & 0xF0));
  tm.tmCharSet = lf.lfCharSet;
  *lptm = tm;
  return TRUE;
}

QZHOST_API BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE psizl) {
  DeviceContext* dc = FindDc(hdc);
  if (dc == nullptr || psizl == nullptr || c < 0 || (c > 0 && lpString == nullptr)) return FALSE;
  *psizl = Extent(FontOf(dc), lpString, c);
  return TRUE;
}

}  // extern "C"

namespace qzhost {

QZHOST_API const std::vector<UiTextCall>& UiTextCalls() { return Calls(); }

}  // namespace qzhost

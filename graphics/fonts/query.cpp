// Enabling and disabling the device fonts of a PDEV, and the answers to GDI's
// font queries: a face item's IFIMETRICS, the glyph set, and glyph advances
// and font extents under the font's transform.
#include "graphics/fonts/manager.h"
#include "graphics/device/pdev.h"
#include "platform/kernel.h"

#include <cstring>

namespace {

constexpr LONG kFontDataError = (LONG)FD_ERROR;

// A point of notional space through the font transform (XF_LTOFX gives 28.4
// device coordinates, XF_LTOL whole units).
bool Apply(XFORMOBJ* pxo, ULONG mode, LONG x, LONG y, POINTL* out) {
  // The point is copied into a local because the engine call takes a pointer to its input.
  POINTL in = {x, y};
  return XFORMOBJ_bApplyXform(pxo, mode, 1, &in, out) != FALSE;
}

// A 28.4 value rounded to whole pixels.
LONG RoundFix(int64_t v) { return (LONG)((v + 8) & ~(int64_t)15); }

LONG Length(const POINTL& p) { return VectorLength(p.x, p.y); }

// The caller has checked that the item has its IFIMETRICS. All transforms run before the first
// write, so a failure leaves pgd untouched.
LONG QueryGlyphAndBitmap(FaceItem* item, XFORMOBJ* pxo, HGLYPH hg, GLYPHDATA* pgd) {
  // There is no glyph bitmap, so the size reported is 0.
  if (pgd == nullptr) return 0;
  const IFIMETRICS* ifi = item->Ifi;
  const LONG w = GlyphWidth(item, hg);
  POINTL bottom, top, base;
  // A vector of 4096 units is transformed instead of the advance itself, which keeps fractions
  // that a short advance would lose to rounding.
  if (!Apply(pxo, XF_LTOFX, 0, ifi->rclFontBox.bottom, &bottom) ||
      !Apply(pxo, XF_LTOFX, 0, ifi->rclFontBox.top, &top) || !Apply(pxo, XF_LTOFX, 4096, 0, &base)) {
    return kFontDataError;
  }
  const LONG bottomLength = Length(bottom);
  const LONG topLength = Length(top);
  // Length drops the sign, so it is put back from the font box. The bottom is above the baseline
  // when the ascent exceeds the em.
  pgd->fxInkBottom = RoundFix(ifi->rclFontBox.bottom < 0 ? -bottomLength : bottomLength);
  pgd->fxInkTop = RoundFix(ifi->rclFontBox.top < 0 ? -topLength : topLength);
  const LONG n = Length(base);
  // Multiplied in 64 bits before dividing. If 4096 units are 1600 (100 pixels), an advance of 5503
  // gives 2149, rounded to 2144, which is 134 pixels.
  pgd->fxD = RoundFix((int64_t)n * w / 4096);
  // The ink is reported as filling the whole advance, with no space on either side.
  pgd->fxAB = pgd->fxD;
  pgd->fxA = 0;
  pgd->hg = hg;
  pgd->ptqD.x.LowPart = 0;
  pgd->ptqD.x.HighPart = RoundFix((int64_t)base.x * w / 4096);
  pgd->ptqD.y.LowPart = 0;
  pgd->ptqD.y.HighPart = RoundFix((int64_t)base.y * w / 4096);
  return 0;
}

LONG QueryMaxExtents(const FontManager* fm, FaceItem* item, XFORMOBJ* pxo, PVOID pv, ULONG cjSize) {
  // A null buffer asks for the size needed.
  if (pv == nullptr) return sizeof(FD_DEVICEMETRICS);
  if (cjSize < sizeof(FD_DEVICEMETRICS) || fm->HeadDensity <= 0) return kFontDataError;
  const IFIMETRICS* ifi = item->Ifi;
  const LONG d = fm->HeadDensity;
  const LONG top = ifi->rclFontBox.top;
  const LONG bottom = ifi->rclFontBox.bottom;
  const BYTE pitch = ifi->jWinPitchAndFamily & 0x0F;
  const BYTE family = ifi->jWinPitchAndFamily & 0xF0;
  const bool dbcsFixed = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;

  POINTL base, side, maxInc, ascender, descender, underline, strikeout, thickness;
  LONG y = bottom < 0 ? -bottom : bottom;
  if (pitch == 1 && !dbcsFixed) {
    // For metrics from FillIfiMetrics the box is exactly one em high, so bottom - top + kEmUnits
    // is 0 and y stays the distance of the bottom from the baseline.
    y = y + bottom - top + kEmUnits;
    if (y < 0) y = 0;
  }
  // XF_LTOFX results are 28.4 and XF_LTOL results whole pixels; the fields filled below depend on
  // which was used.
  if (!Apply(pxo, XF_LTOFX, kEmUnits, 0, &base) || !Apply(pxo, XF_LTOFX, 0, -kEmUnits, &side) ||
      !Apply(pxo, XF_LTOL, ifi->fwdMaxCharInc, 0, &maxInc) || !Apply(pxo, XF_LTOFX, 0, top, &ascender) ||
      !Apply(pxo, XF_LTOFX, 0, y, &descender) || !Apply(pxo, XF_LTOL, 0, -ifi->fwdUnderscorePosition, &underline) ||
      !Apply(pxo, XF_LTOL, 0, -ifi->fwdStrikeoutPosition, &strikeout) ||
      !Apply(pxo, XF_LTOL, 0, ifi->fwdUnderscoreSize, &thickness)) {
    return kFontDataError;
  }

  FD_DEVICEMETRICS* fdm = static_cast<FD_DEVICEMETRICS*>(pv);
  fdm->flRealizedType = 0;
  const LONG baseLength = Length(base);
  const LONG sideLength = Length(side);
  // The direction as a unit vector; a transform that collapses the axis gives 0 instead of a
  // division by zero.
  fdm->pteBase.x = baseLength != 0 ? (FLOATL)base.x / (FLOATL)baseLength : 0.0f;
  fdm->pteBase.y = baseLength != 0 ? (FLOATL)base.y / (FLOATL)baseLength : 0.0f;
  fdm->pteSide.x = sideLength != 0 ? (FLOATL)side.x / (FLOATL)sideLength : 0.0f;
  fdm->pteSide.y = sideLength != 0 ? (FLOATL)side.y / (FLOATL)sideLength : 0.0f;

  // Dividing by 16 drops the 28.4 fraction. An em of 672 is 42 pixels, which at 300 dpi is 42 * 72
  // / 300 = 10 points.
  const LONG points = (sideLength / 16) * 72 / d;
  LONG extra;
  if (family == 0x10) {
    extra = 2;
  } else if (family == 0x20) {
    extra = points <= 12 ? 2 : (points == 13 ? 3 : 4);
  } else {
    // Whole-number division gives 0 up to 44 points and 1 from 45.
    extra = points * 196 / kEmUnits;
  }
  // Other faces leave both leading fields as the caller set them.
  if (pitch == 1 || dbcsFixed) {
    const LONG over = top - bottom - kEmUnits;
    // extra is in points and the result is cut to whole pixels in 28.4. At 300 dpi, 2 points give
    // 133, cut to 128, or 8 pixels.
    LONG leading = (((d * extra) * 16 / 72) & ~15) - 16 * (over > 0 ? over : 0);
    fdm->lNonLinearExtLeading = leading < 0 ? 0 : leading;
    fdm->lNonLinearIntLeading = 0;
  }
  const LONG cxMax = Length(maxInc);
  fdm->cxMax = (ULONG)cxMax;
  fdm->lD = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) ? cxMax : 0;
  fdm->fxMaxAscender = RoundFix(Length(ascender));
  fdm->fxMaxDescender = RoundFix(Length(descender));
  fdm->ptlUnderline1 = underline;
  fdm->ptlStrikeout = strikeout;
  fdm->ptlULThickness = thickness;
  fdm->ptlSOThickness = thickness;
  return sizeof(FD_DEVICEMETRICS);
}

}  // namespace

// The steps build on one another: the directory is counted, the count sizes Items, and FaceCount
// must be set before BuildFaceIfiMetrics, which uses it for its block and its bounds. If a step
// fails, everything built so far is released.
bool EnableDeviceFonts(FontManager* fm, PDEV* pdev, const DriverSettings* settings) {
  if (fm == nullptr || pdev == nullptr || settings == nullptr) return false;
  bool ok = BuildFontDirectory(fm, pdev, settings) != FALSE;
  if (ok) {
    const uint32_t count = CountFaces(fm);
    ok = count > 0;
    if (ok) {
      fm->Items = static_cast<FaceItem*>(GlobalAlloc(GPTR, (SIZE_T)count * sizeof(FaceItem)));
      ok = fm->Items != nullptr;
    }
    if (ok) {
      // The cast loses nothing, as CountFaces returns at most 0xFFFF.
      fm->FaceCount = (uint16_t)count;
      ok = BuildFaceIfiMetrics(fm) != FALSE;
    }
  }
  ok = ok && FindGlyphSetResource(fm, pdev->hOwnModule);
  if (!ok) DisableDeviceFonts(fm);
  return ok ? TRUE : FALSE;
}

// Also runs on a half-built manager, so each block is tested before it is freed. Clearing the
// pointers and FaceCount makes later queries fail instead of reading freed memory.
bool DisableDeviceFonts(FontManager* fm) {
  if (fm == nullptr) return false;
  FreeFontDirectory(fm);
  if (fm->Items != nullptr) GlobalFree(fm->Items);
  if (fm->IfiBlock != nullptr) GlobalFree(fm->IfiBlock);
  fm->Items = nullptr;
  fm->IfiBlock = nullptr;
  fm->FaceCount = 0;
  if (fm->GlyphSet != nullptr) GlobalFree(fm->GlyphSet);
  fm->GlyphSet = nullptr;
  return true;
}

void GetDeviceFontCount(const PDEV* pdev, ULONG out[3]) {
  out[0] = pdev != nullptr ? pdev->Fonts.FaceCount : 0;
  out[1] = 0;
  out[2] = 0;
}

IFIMETRICS* QueryFontMetrics(PDEV* pdev, ULONG iFace) {
  const FontManager* fm = &pdev->Fonts;
  // Face numbers start at 1, so 0 is refused and the index is one lower.
  if (fm->Items == nullptr || iFace == 0 || iFace > fm->FaceCount) return nullptr;
  // The manager keeps ownership. The result is null when the IFIMETRICS block could not be
  // allocated.
  return fm->Items[iFace - 1].Ifi;
}

PVOID QueryFontTreeData(PDEV* pdev, ULONG iMode) {
  if (iMode != QFT_GLYPHSET) return nullptr;
  return GetGlyphSet(&pdev->Fonts);
}

LONG QueryGlyphData(PDEV* pdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
  FontManager* fm = &pdev->Fonts;
  if (pfo == nullptr || fm->Items == nullptr || pfo->iFace == 0 || pfo->iFace > fm->FaceCount) {
    return kFontDataError;
  }
  FaceItem* item = &fm->Items[pfo->iFace - 1];
  XFORMOBJ* pxo = FONTOBJ_pxoGetXform(pfo);
  if (pxo == nullptr || item->Ifi == nullptr) return kFontDataError;
  // The transform is also kept in the item, even when a later check fails.
  if (XFORMOBJ_iGetXform(pxo, &item->Transform) == DDI_ERROR) return kFontDataError;
  // Refuses an item whose family name no longer goes with its directory entry.
  if (!IsFaceName(fm, FaceItemFamilyName(item), item->FaceIndex)) return kFontDataError;
  switch (iMode) {
    case QFD_GLYPHANDBITMAP:
      return QueryGlyphAndBitmap(item, pxo, hg, pgd);
    case QFD_MAXEXTENTS:
      return QueryMaxExtents(fm, item, pxo, pv, cjSize);
    default:
      return kFontDataError;
  }
}

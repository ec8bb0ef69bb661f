// Drawing hooks of the band surface. Every hook skips drawing outside a raster
// band, makes the driver's own decisions (gray pattern fills of solid
// rectangles, halftoning of colour and gray bitmaps, the conversion of colour
// sources combined with a raster operation) and lets the engine draw the rest
// into the page bitmap. A call with a PDEV that is not ours goes to the engine
// unchanged.
#include "graphics/barcode/barcode.h"
#include "platform/ddi.h"
#include "graphics/drawing/dither.h"
#include "graphics/device/pdev.h"
#include "graphics/device/surface.h"
#include "graphics/text/runs.h"
#include "platform/kernel.h"
#include "settings/os_version.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr MIX kMixPatCopy = 0x0D0D;
// From this system on the engine halftones a plain stretched copy itself.
constexpr int kOsCodeVista = 203;
// The temporary 1-bit bitmap of the two-step conversion stays below this, so
// absurd rectangles fail instead of allocating and walking gigabytes.
constexpr uint64_t kMaxTemporaryBytes = 32ull << 20;

PDEV* ValidPdev(SURFOBJ* pso) {
  PDEV* pdev = PdevFromSurface(pso);
  return IsValidPdev(pdev) ? pdev : nullptr;
}

bool GrayRendering(const PDEV* pdev) { return (pdev->Job.DriverFlags & kDriverFlagGray) != 0; }

// The band filter: no drawing on a device surface, in a band without raster
// or in a band marked skipped.
bool DeviceSurfaceOrNonRasterBand(PDEV* pdev) { return IsNonRasterBand(pdev) != FALSE; }

// The first test of the blits and text: only the band's raster flag, so that
// a skipped band still reaches the text capture and the embedded barcodes.
bool BandWithoutRaster(const PDEV* pdev) {
  if (pdev->BandCount < 1) return false;
  return (pdev->BandTable[pdev->CurrentBand].Flags & kBandRaster) == 0;
}

// The test after the text capture and embedded barcodes: the rest of the band
// filter (a device surface or a band marked skipped).
bool DeviceSurfaceOrSkippedBand(PDEV* pdev) {
  if (pdev->Job.SurfaceKind == kSurfaceKindDevice) return true;
  if (pdev->BandCount < 1) return false;
  return (pdev->BandTable[pdev->CurrentBand].Flags & kBandSkipFlags) != 0;
}

// The caller's colour adjustment when the driver keeps it, else the driver's.
COLORADJUSTMENT* ChooseColorAdjust(PDEV* pdev, COLORADJUSTMENT* pca) {
  if (pca != nullptr && (pdev->Job.DriverFlags & kDriverFlagKeepColorAdjust) != 0) return pca;
  return &pdev->DitherColorAdjust;
}

// A 1-bit source whose two colours are black and white, in either order.
bool IsBlackWhiteSource(SURFOBJ* psoSrc, XLATEOBJ* pxlo) {
  if (psoSrc == nullptr || psoSrc->iBitmapFormat != BMF_1BPP || pxlo == nullptr) return false;
  ULONG colors[2] = {0, 0};
  if (XLATEOBJ_cGetPalette(pxlo, XO_SRCPALETTE, 2, colors) != 2) return false;
  const ULONG a = colors[0] & 0xFFFFFF, b = colors[1] & 0xFFFFFF;
  return (a == 0x000000 && b == 0xFFFFFF) || (a == 0xFFFFFF && b == 0x000000);
}

// Black-and-white sources keep the caller's stretch mode; everything else is halftoned.
ULONG ChooseStretchMode(SURFOBJ* psoSrc, XLATEOBJ* pxlo, ULONG iMode) {
  return IsBlackWhiteSource(psoSrc, pxlo) ? iMode : HALFTONE;
}

bool IsPatternSurface(const SURFOBJ* pso) { return pso->iBitmapFormat == BMF_1BPP && pso->pvScan0 != nullptr; }

bool Intersect(const RECTL& a, const RECTL& b, RECTL* out) {
  out->left = a.left > b.left ? a.left : b.left;
  out->top = a.top > b.top ? a.top : b.top;
  out->right = a.right < b.right ? a.right : b.right;
  out->bottom = a.bottom < b.bottom ? a.bottom : b.bottom;
  return out->left < out->right && out->top < out->bottom;
}

// Clip rectangles are exclusive at the right and bottom; the pattern fill
// takes inclusive ones.
void FillExclusive(SURFOBJ* pso, const RECTL& rect, const RECTL* bound, uint32_t gray) {
  RECTL r = rect;
  if (bound != nullptr && !Intersect(rect, *bound, &r)) return;
  if (r.left >= r.right || r.top >= r.bottom) return;
  const RECTL inclusive = {r.left, r.top, r.right - 1, r.bottom - 1};
  FillPatternRect(pso, &inclusive, gray);
}

// Pattern fill of every rectangle of a clip that is not trivial, each cut to
// bound when one is given.
void FillClipWithPattern(SURFOBJ* pso, CLIPOBJ* pco, const RECTL* bound, uint32_t gray) {
  if (pco->iDComplexity == DC_RECT) {
    FillExclusive(pso, pco->rclBounds, bound, gray);
    return;
  }
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more;
  do {
    ENUMRECTS one = {};
    more = CLIPOBJ_bEnum(pco, sizeof(one), (ULONG*)&one);
    for (ULONG i = 0; i < one.c && i < 1; ++i) FillExclusive(pso, one.arcl[i], bound, gray);
  } while (more);
}

// The temporary 1-bit-per-pixel bitmap of the two-step conversion; deleted
// whatever happens.
class MonoBitmap {
 public:
  MonoBitmap(const MonoBitmap&) = delete;
  MonoBitmap& operator=(const MonoBitmap&) = delete;
  MonoBitmap() = default;
  ~MonoBitmap() {
    if (so_ != nullptr) EngUnlockSurface(so_);
    if (hsurf_ != nullptr) EngDeleteSurface(hsurf_);
  }

  SURFOBJ* Create(PDEV* pdev, LONG width, LONG height) {
    const SIZEL size = {width, height};
    hsurf_ = (HSURF)EngCreateBitmap(size, (width + 7) / 8, BMF_1BPP, BMF_TOPDOWN, nullptr);
    if (hsurf_ == nullptr) return nullptr;
    if (!EngAssociateSurface(hsurf_, pdev->hdev, 0)) return nullptr;
    so_ = EngLockSurface(hsurf_);
    return so_;
  }

 private:
  HSURF hsurf_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// Colour sources combined with a raster operation: halftone the source
// rectangle into a 1-bit bitmap of the destination's size, then combine that
// bitmap with the destination.
bool ConvertThroughMono(PDEV* pdev, SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlHTOrg, const RECTL& dest, const RECTL& source,
                        POINTL* pptlMask, BRUSHOBJ* pbo, ROP4 rop4) {
  int64_t w = (int64_t)dest.right - dest.left;
  int64_t h = (int64_t)dest.bottom - dest.top;
  if (w < 0) w = -w;
  if (h < 0) h = -h;
  if (w == 0 || h == 0) return true;
  if ((uint64_t)((w + 7) / 8) * (uint64_t)h > kMaxTemporaryBytes) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  MonoBitmap temporary;
  SURFOBJ* mono = temporary.Create(pdev, (LONG)w, (LONG)h);
  if (mono == nullptr) return false;

  // An inverted destination mirrors once, in the second step.
  RECTL whole = {0, 0, (LONG)w, (LONG)h};
  RECTL sourceRect = source;
  RECTL destRect = dest;
  POINTL origin = {0, 0};
  POINTL* htOrigin = pptlHTOrg != nullptr ? pptlHTOrg : &origin;
  if (!EngStretchBlt(mono, psoSrc, psoMask, nullptr, pxlo, pca, htOrigin, &whole, &sourceRect, pptlMask, HALFTONE)) {
    return false;
  }
  return EngStretchBltROP(psoTrg, mono, psoMask, pco, nullptr, pca, htOrigin, &destRect, &whole, pptlMask, HALFTONE,
                          pbo, rop4);
}

// The part of a block transfer that can change pixels: inside the target
// surface and over pixels of the source. A block transfer copies pixel for
// pixel, so the rest is cut off before the conversion (no temporary bitmap
// larger than the page, no unwritten black where the source ends); the source
// and mask points move with the target's corner, and the halftone origin the
// other way, so the dots stay where they were.
struct BlockCut {
  RECTL dest;
  RECTL source;
  POINTL mask;
  POINTL htOrigin;
};

LONG Saturate(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return (LONG)v;
}

// FALSE when nothing is left (an inverted target is empty, as for the engine).
bool CutBlockTransfer(const SURFOBJ* dst, const SURFOBJ* src, const RECTL& target, const POINTL& from,
                      const POINTL* mask, BlockCut* out) {
  const int64_t offsetX = (int64_t)target.left - from.x, offsetY = (int64_t)target.top - from.y;
  const int64_t left = std::max<int64_t>({target.left, 0, offsetX});
  const int64_t top = std::max<int64_t>({target.top, 0, offsetY});
  const int64_t right = std::min<int64_t>({target.right, dst->sizlBitmap.cx, offsetX + src->sizlBitmap.cx});
  const int64_t bottom = std::min<int64_t>({target.bottom, dst->sizlBitmap.cy, offsetY + src->sizlBitmap.cy});
  if (left >= right || top >= bottom) return false;
  const int64_t dx = left - target.left, dy = top - target.top;
  out->dest = {(LONG)left, (LONG)top, (LONG)right, (LONG)bottom};
  out->source = {(LONG)(left - offsetX), (LONG)(top - offsetY), (LONG)(right - offsetX), (LONG)(bottom - offsetY)};
  out->mask = mask != nullptr ? POINTL{Saturate(mask->x + dx), Saturate(mask->y + dy)} : POINTL{0, 0};
  // Only the phase of the origin matters; keep it in range for absurd cuts.
  out->htOrigin = {Saturate(-(dx % (1 << 20))), Saturate(-(dy % (1 << 20)))};
  if (dx <= INT32_MAX) out->htOrigin.x = (LONG)-dx;
  if (dy <= INT32_MAX) out->htOrigin.y = (LONG)-dy;
  return true;
}

bool IsConvertedRop(ROP4 rop4) { return rop4 == kRop4SrcAnd || rop4 == kRop4SrcCopy || rop4 == kRop4SrcPaint; }

}  // namespace

BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                        ROP4 rop4) {
  PDEV* pdev = ValidPdev(psoTrg);
  if (pdev == nullptr) {
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
  }
  if (DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  if (GrayRendering(pdev)) {
    if (rop4 == kRop4PatCopy && pbo != nullptr && pco != nullptr && IsPatternSurface(psoTrg)) {
      uint32_t gray = 0;
      if (pco->iDComplexity != DC_TRIVIAL) {
        // A clip that reaches past the target rectangle is cut to it, as the
        // engine would; under GDI the clip already lies inside it.
        if (IsSolidBrush(pdev, pbo) && prclTrg != nullptr && GetBrushGray(pdev, pbo, &gray)) {
          FillClipWithPattern(psoTrg, pco, prclTrg, gray);
          return TRUE;
        }
      } else if (prclTrg != nullptr && GetBrushGray(pdev, pbo, &gray)) {
        FillExclusive(psoTrg, *prclTrg, nullptr, gray);
        return TRUE;
      }
    }
    if (psoSrc != nullptr && psoSrc->iBitmapFormat != BMF_1BPP && IsConvertedRop(rop4)) {
      if (prclTrg == nullptr || pptlSrc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      BlockCut cut;
      if (!CutBlockTransfer(psoTrg, psoSrc, *prclTrg, *pptlSrc, pptlMask, &cut)) return TRUE;
      COLORADJUSTMENT* ca = &pdev->DitherColorAdjust;
      return ConvertThroughMono(pdev, psoTrg, psoSrc, psoMask, pco, pxlo, ca, &cut.htOrigin, cut.dest, cut.source,
                                pptlMask != nullptr ? &cut.mask : nullptr, pbo, rop4);
    }
  }
  return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
  PDEV* pdev = ValidPdev(pso);
  if (pdev == nullptr) return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
  if (DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  uint32_t gray = 0;
  if (GrayRendering(pdev) && mix == kMixPatCopy && pbo != nullptr && pco != nullptr &&
      pco->iDComplexity != DC_TRIVIAL && IsPatternSurface(pso) && GetBrushGray(pdev, pbo, &gray)) {
    FillClipWithPattern(pso, pco, nullptr, gray);
    return TRUE;
  }
  return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
}

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                          POINTL* pptlSrc) {
  PDEV* pdev = ValidPdev(psoDest);
  if (pdev == nullptr) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  if (BandWithoutRaster(pdev)) return TRUE;
  if (prclDest == nullptr || pptlSrc == nullptr || psoSrc == nullptr) {
    if (DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
    return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  }

  // The source rectangle, cut to the source bitmap together with the destination.
  int64_t destRight = prclDest->right, destBottom = prclDest->bottom;
  int64_t srcRight = (int64_t)pptlSrc->x + (destRight - prclDest->left);
  int64_t srcBottom = (int64_t)pptlSrc->y + (destBottom - prclDest->top);
  if (srcRight > psoSrc->sizlBitmap.cx) {
    destRight -= srcRight - psoSrc->sizlBitmap.cx;
    srcRight = psoSrc->sizlBitmap.cx;
  }
  if (srcBottom > psoSrc->sizlBitmap.cy) {
    destBottom -= srcBottom - psoSrc->sizlBitmap.cy;
    srcBottom = psoSrc->sizlBitmap.cy;
  }
  // Nothing of the source is left: no pixels, rather than a mirrored stretch.
  // The call still counts as the one that follows an embedded barcode.
  if (destRight <= prclDest->left || destBottom <= prclDest->top || srcRight <= pptlSrc->x || srcBottom <= pptlSrc->y) {
    pdev->EmbeddedBarcodeShot = 0;
    return TRUE;
  }
  RECTL dest = {prclDest->left, prclDest->top, (LONG)destRight, (LONG)destBottom};
  RECTL source = {pptlSrc->x, pptlSrc->y, (LONG)srcRight, (LONG)srcBottom};

  POINTL origin = {0, 0};
  if (DetectEmbeddedBarcode(psoDest, psoSrc, nullptr, pco, pxlo, &pdev->DitherColorAdjust, &origin, &dest)) return TRUE;
  if (DeviceSurfaceOrSkippedBand(pdev)) return TRUE;
  if (IsBlackWhiteSource(psoSrc, pxlo)) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
  return EngStretchBlt(psoDest, psoSrc, nullptr, pco, pxlo, &pdev->DitherColorAdjust, &origin, &dest, &source, nullptr,
                       HALFTONE);
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                            ULONG iMode) {
  PDEV* pdev = ValidPdev(psoDest);
  if (pdev == nullptr) {
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode);
  }
  if (BandWithoutRaster(pdev)) return TRUE;
  COLORADJUSTMENT* ca = ChooseColorAdjust(pdev, pca);
  const ULONG mode = ChooseStretchMode(psoSrc, pxlo, iMode);
  if (DetectEmbeddedBarcode(psoDest, psoSrc, psoMask, pco, pxlo, ca, pptlHTOrg, prclDest)) return TRUE;
  if (DeviceSurfaceOrSkippedBand(pdev)) return TRUE;
  return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, ca, pptlHTOrg, prclDest, prclSrc, pptlMask, mode);
}

BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                               COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                               POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, DWORD rop4) {
  PDEV* pdev = ValidPdev(psoDest);
  if (pdev == nullptr) {
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                            pbo, rop4);
  }
  if (DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  ULONG mode = ChooseStretchMode(psoSrc, pxlo, iMode);
  if (psoSrc != nullptr && psoSrc->iBitmapFormat != BMF_1BPP) {
    // Older engines do not halftone under a raster operation, and none does
    // for an operation other than a plain copy.
    if (GetOsVersionCode() < kOsCodeVista || rop4 != kRop4SrcCopy) {
      if (prclDest == nullptr || prclSrc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      return ConvertThroughMono(pdev, psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, *prclDest, *prclSrc,
                                pptlMask, pbo, rop4);
    }
    mode = HALFTONE;
  }
  return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, mode, pbo,
                          rop4);
}

BOOL APIENTRY DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
                        COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
                        ULONG iMode) {
  PDEV* pdev = ValidPdev(psoTrg);
  if (pdev == nullptr) {
    return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
  }
  if (BandWithoutRaster(pdev)) return TRUE;
  COLORADJUSTMENT* ca = ChooseColorAdjust(pdev, pca);
  if (DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  const ULONG mode = (pdev->Job.DriverFlags & kDriverFlagKeepPlgMode) != 0 ? iMode : HALFTONE;
  return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, ca, pptlBrushOrg, pptfx, prcl, pptl, mode);
}

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                         BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  PDEV* pdev = ValidPdev(pso);
  if (pdev == nullptr) return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  // Device-font text is printed later by the printer's own fonts: none of it
  // reaches the bitmap.
  if (pdev->DeviceFontsOn && CaptureDeviceText(pso, pstro, pfo, pco)) return TRUE;
  if (DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}

BOOL APIENTRY DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            RECTL* prclSrc, BLENDOBJ* pBlendObj) {
  PDEV* pdev = ValidPdev(psoDest);
  if (pdev != nullptr && DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL APIENTRY DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                              PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode) {
  PDEV* pdev = ValidPdev(psoDest);
  if (pdev != nullptr && DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
}

BOOL APIENTRY DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                                RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved) {
  PDEV* pdev = ValidPdev(psoDst);
  if (pdev != nullptr && DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                          FLONG flOptions) {
  PDEV* pdev = ValidPdev(pso);
  if (pdev != nullptr && DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                                   LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions) {
  PDEV* pdev = ValidPdev(pso);
  if (pdev != nullptr && DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
}

BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
                        RECTL* prclBounds, MIX mix) {
  PDEV* pdev = ValidPdev(pso);
  if (pdev != nullptr && DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  return EngLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  PDEV* pdev = ValidPdev(pso);
  if (pdev != nullptr && DeviceSurfaceOrNonRasterBand(pdev)) return TRUE;
  return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}
